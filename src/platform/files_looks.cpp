// The steps a run's record of its work takes on the files it names: replacements'
// temporary names, looks at a file that announce and change nothing, notes written
// unsynced, durable removals and the move of a complete temporary file into place.
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/files_parts.h"
#include "platform/os.h"

namespace quorvane {

using file_parts::CheckWritable;
using file_parts::Event;
using file_parts::FailOther;
using file_parts::kAppendTail;
using file_parts::RemoveQuietly;
using file_parts::Rename;
using file_parts::SyncDirectoryOf;

// ---- Temporary names, looks, notes and removals ----

// The temporary file of a replacement, in the target's folder: the target's name + "." +
// the process id + ".tmp"; where names are 8.3, "QVT" + five hexadecimal digits drawn from
// the target's name + "." + three from the process id ("QVT3A9F0.1B2").
std::string TemporaryPathOf(const std::string& target, long process_id) {
  if (!os::ShortNamesOnly()) return target + "." + std::to_string(process_id) + ".tmp";
  const std::string folder =
      target.rfind('/') == std::string::npos ? std::string() : FolderOf(target);
  std::uint32_t hash = 2166136261u;  // FNV-1a over the name, letters folded
  for (size_t i = folder.size(); i < target.size(); ++i) {
    const char c = UpperCaseLetter(target[i]);
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string name = folder + "QVT";
  for (int shift = 16; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 15];
  name += '.';
  for (int shift = 8; shift >= 0; shift -= 4) name += kHex[(process_id >> shift) & 15];
  return name;
}

namespace {

// The regular file `dos_path` leads to, opened for a look that is told to no observer;
// closed handle when there is none (`*exists` false), empty when it cannot be had.
std::optional<os::OwnedHandle> OpenForLook(FileSystem& fs, const std::string& dos_path,
                                           std::string* host_path, bool* exists) {
  const PathFacts facts = fs.Inspect(dos_path);
  *exists = false;
  if (facts.kind == PathFacts::Kind::kMissing) return os::OwnedHandle{};
  if (facts.kind != PathFacts::Kind::kRegular) return std::nullopt;
  *host_path = facts.host_path;
  try {
    std::optional<os::OwnedHandle> file(std::in_place, os::OpenForReading(facts.host_path));
    *exists = true;
    return file;
  } catch (const RunFailure&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint64_t> AppendPositionOf(FileSystem& fs, const std::string& dos_path) {
  std::string host;
  bool exists = false;
  const std::optional<os::OwnedHandle> file = OpenForLook(fs, dos_path, &host, &exists);
  if (!file) return std::nullopt;
  if (!exists) return 0;
  std::optional<std::uint64_t> position;
  try {
    std::uint64_t end = os::Size(file->get(), host);
    const size_t tail = end < kAppendTail ? static_cast<size_t>(end) : kAppendTail;
    char bytes[kAppendTail];
    const size_t got = tail == 0 ? 0 : os::ReadAt(file->get(), end - tail, bytes, tail, host);
    if (const void* sub = got == 0 ? nullptr : std::memchr(bytes, kCtrlZ, got)) {
      end = end - tail + static_cast<std::uint64_t>(static_cast<const char*>(sub) - bytes);
    }
    position = end;
  } catch (const RunFailure&) {
  }
  return position;
}

std::optional<ContentLook> LookAtContent(FileSystem& fs, const std::string& dos_path,
                                         size_t limit) {
  std::string host;
  ContentLook look;
  const std::optional<os::OwnedHandle> file = OpenForLook(fs, dos_path, &host, &look.exists);
  if (!file) return std::nullopt;
  if (!look.exists) return look;
  std::optional<ContentLook> result;
  try {
    look.size = os::Size(file->get(), host);
    std::vector<char> block(64 * 1024);  // not on the stack: DOS's program has 64 KiB of it
    while (look.bytes.size() < limit) {
      const size_t want = std::min(block.size(), limit - look.bytes.size());
      const size_t got = os::ReadAt(file->get(), look.bytes.size(), block.data(), want, host);
      if (got == 0) break;
      look.bytes.append(block.data(), got);
    }
    result = std::move(look);
  } catch (const RunFailure&) {
  }
  return result;
}

void AppendUnsynced(FileSystem& fs, const std::string& dos_path, std::string_view bytes) {
  ObservedFile file(fs, fs.ResolveForWrite(dos_path));
  file.OpenForAppending(CheckWritable(file.path()).kind != os::FileKind::kMissing);
  const std::uint64_t end = file.Size();
  file.Write(end, bytes);
  file.Close();
}

void RemoveDurably(FileSystem& fs, const std::string& dos_path, bool quietly) {
  std::string host;
  try {
    const PathFacts facts = fs.Inspect(dos_path);
    if (facts.kind != PathFacts::Kind::kRegular) return;
    host = facts.host_path;
    FileOperationEvent event = Event(FileOperation::kRemove, host);
    event.may_fail = !quietly;
    fs.Announce(event);
    if (!os::RemoveQuietly(host.c_str()) && os::Inspect(host).kind != os::FileKind::kMissing) {
      FailOther("cannot remove " + host);
    }
    const std::string dir = FolderOf(host);
    FileOperationEvent sync = Event(FileOperation::kSyncDir, dir);
    sync.may_fail = !quietly;
    fs.Announce(sync);
    os::SyncDirectory(dir);
  } catch (const RunFailure&) {
    if (!quietly) throw;
  }
}

void RemoveLeftOver(FileSystem& fs, const std::string& host_path, bool quietly) {
  if (quietly) {
    RemoveQuietly(fs, host_path);
    return;
  }
  if (os::Inspect(host_path).kind == os::FileKind::kMissing) return;
  FileOperationEvent event = Event(FileOperation::kRemove, host_path);
  fs.Announce(event);
  if (!os::RemoveQuietly(host_path.c_str()) &&
      os::Inspect(host_path).kind != os::FileKind::kMissing) {
    FailOther("cannot remove " + host_path);
  }
}

void MoveIntoPlace(FileSystem& fs, const std::string& host_from, const std::string& host_to) {
  Rename(fs, host_from, host_to);
  SyncDirectoryOf(fs, host_to);
}

}  // namespace quorvane
