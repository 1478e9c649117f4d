#include "platform/bridge_folder.h"

#include <algorithm>

namespace quorvane {

BridgeFolder::BridgeFolder(std::string path, FileOperationObserver* observer)
    : path_(std::move(path)), files_(path_, [](char) { return std::string(); }, observer) {}

std::string BridgeFolder::Join(const std::string& name) const {
  return HostPathIn(path_.empty() ? "." : path_, name);
}

std::vector<BridgeFolder::Entry> BridgeFolder::ListEntries() const {
  std::vector<Entry> entries;
  for (HostFolderEntry& entry : ListHostFolder(path_.empty() ? "." : path_)) {
    entries.push_back(
        {std::move(entry.name), entry.kind == HostKind::kFolder, entry.kind == HostKind::kFile});
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

std::string BridgeFolder::ReadAtMost(const std::string& name, size_t limit, bool* bigger) {
  InputFile file(files_, HostPath{Join(name)});
  std::string bytes(limit + 1, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
    if (n == 0) break;
    got += n;
  }
  file.Close();
  *bigger = got > limit;
  bytes.resize(std::min(got, limit));
  return bytes;
}

void BridgeFolder::WriteWhole(const std::string& temporary, const std::string& name,
                              std::string_view bytes) {
  ReplacementFile file(files_, HostPath{Join(name)}, HostPath{Join(temporary)});
  file.Write(bytes);
  file.Commit();
}

bool BridgeFolder::Holds(const std::string& name) const {
  return InspectHostPath(Join(name)).kind == HostKind::kFile;
}

bool BridgeFolder::Remove(const std::string& name) {
  return RemoveHostFile(files_, HostPath{Join(name)});
}

bool BridgeFolder::RemoveFolder(const std::string& name) {
  return RemoveHostFolder(files_, HostPath{Join(name)});
}

}  // namespace quorvane
