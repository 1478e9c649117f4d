#include "platform/bridge_folder.h"

#include <algorithm>

#include "platform/ending_signals.h"
#include "platform/failure.h"
#include "platform/os.h"

namespace quorvane {

std::string BridgeFolder::Join(const std::string& name) const {
  if (path_.empty()) return name;
  if (path_.back() == '/' || path_.back() == '\\') return path_ + name;
  return path_ + "/" + name;
}

std::vector<std::string> BridgeFolder::List() const {
  std::vector<std::string> names;
  for (os::DirectoryEntry& entry : os::ListDirectory(path_.empty() ? "." : path_)) {
    names.push_back(std::move(entry.name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<BridgeFolder::Entry> BridgeFolder::ListEntries() const {
  std::vector<Entry> entries;
  for (os::DirectoryEntry& entry : os::ListDirectory(path_.empty() ? "." : path_)) {
    entries.push_back({std::move(entry.name), entry.kind == os::FileKind::kDirectory,
                       entry.kind == os::FileKind::kRegular});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

bool BridgeFolder::RemoveFolder(const std::string& name) const {
  return os::RemoveEmptyDirectoryQuietly(Join(name));
}

void BridgeFolder::WriteNew(const std::string& name, std::string_view bytes) const {
  const std::string path = Join(name);
  (void)os::RemoveQuietly(path.c_str());
  os::FileHandle file = os::CreateNew(path);
  try {
    os::WriteAll(file, bytes, path);
    os::Sync(file, path);
    os::Close(file, path);
  } catch (...) {
    os::CloseQuietly(file);
    throw;
  }
}

bool BridgeFolder::Take(const std::string& from, const std::string& to) const {
  return os::RenameIfThere(Join(from), Join(to));
}

std::string BridgeFolder::ReadAtMost(const std::string& name, size_t limit, bool* bigger) const {
  const std::string path = Join(name);
  os::FileHandle file = os::OpenForReading(path);
  std::string bytes(limit + 1, '\0');
  size_t got = 0;
  try {
    while (got < bytes.size()) {
      const size_t n = os::Read(file, bytes.data() + got, bytes.size() - got, path);
      if (n == 0) break;
      got += n;
    }
  } catch (...) {
    os::CloseQuietly(file);
    throw;
  }
  os::Close(file, path);
  *bigger = got > limit;
  bytes.resize(std::min(got, limit));
  return bytes;
}

void BridgeFolder::WriteWhole(const std::string& temporary, const std::string& name,
                              std::string_view bytes) const {
  const std::string temporary_path = Join(temporary);
  EndingSignalHold hold;
  (void)os::RemoveQuietly(temporary_path.c_str());
  os::FileHandle file = os::CreateNew(temporary_path);
  try {
    os::WriteAll(file, bytes, temporary_path);
    os::Sync(file, temporary_path);
    os::Close(file, temporary_path);
    os::RenameReplacing(temporary_path, Join(name));
  } catch (...) {
    os::CloseQuietly(file);
    (void)os::RemoveQuietly(temporary_path.c_str());
    throw;
  }
  os::SyncDirectory(path_.empty() ? "." : path_);
}

bool BridgeFolder::Holds(const std::string& name) const {
  return os::Inspect(Join(name)).kind == os::FileKind::kRegular;
}

bool BridgeFolder::Remove(const std::string& name) const {
  return os::RemoveQuietly(Join(name).c_str());
}

}  // namespace quorvane
