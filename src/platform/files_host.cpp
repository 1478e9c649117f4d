// Host paths and folders: the operating system's own paths, taken as they stand and told
// to no observer.
#include <vector>

#include "platform/files.h"
#include "platform/files_parts.h"
#include "platform/os.h"

namespace quorvane {

using file_parts::FailOther;
using file_parts::Join;

// ---- Host paths and folders ----

namespace {

HostKind KindOf(os::FileKind kind) {
  switch (kind) {
    case os::FileKind::kMissing:
      return HostKind::kMissing;
    case os::FileKind::kRegular:
      return HostKind::kFile;
    case os::FileKind::kDirectory:
      return HostKind::kFolder;
    case os::FileKind::kOther:
      break;
  }
  return HostKind::kOther;
}

// `path` without the separators at its end, the root's own one kept.
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == '/' && path[path.size() - 2] != ':') path.pop_back();
  return path;
}

// The folder a host path is in, kept a root where the path ends at one ("C:/", "/").
std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0 || path[slash - 1] == ':') return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

}  // namespace

HostPathFacts InspectHostPath(const std::string& path) {
  const os::FileInfo info = os::Inspect(path);
  HostPathFacts facts;
  facts.kind = KindOf(info.kind);
  if (facts.kind == HostKind::kMissing) return facts;
  facts.size = info.size;
  facts.modified = os::ModifiedTime(path);
  return facts;
}

std::vector<HostFolderEntry> ListHostFolder(const std::string& folder) {
  std::vector<HostFolderEntry> entries;
  for (os::DirectoryEntry& entry : os::ListDirectory(folder)) {
    entries.push_back(HostFolderEntry{std::move(entry.name), KindOf(entry.kind), entry.link});
  }
  return entries;
}

bool RemoveHostFile(FileSystem& fs, const HostPath& path) {
  fs.Announce(file_parts::Event(FileOperation::kRemove, path.path));
  return os::RemoveQuietly(path.path.c_str());
}

bool RemoveHostFolder(FileSystem& fs, const HostPath& path) {
  fs.Announce(file_parts::Event(FileOperation::kRemove, path.path));
  return os::RemoveEmptyDirectoryQuietly(path.path);
}

std::string HostPathIn(const std::string& folder, std::string_view name) {
  return Join(folder, std::string(name));
}

void MakeHostFolders(const std::string& path) {
  const std::string folder = WithoutTrailingSeparators(os::AbsolutePath(path));
  const os::FileKind kind = os::Inspect(folder).kind;
  if (kind == os::FileKind::kDirectory) return;
  if (kind != os::FileKind::kMissing) FailOther(folder + " is not a directory");
  const std::string parent = ParentOf(folder);
  if (parent != folder) MakeHostFolders(parent);
  // Made in the meantime by another process, it is just as good.
  if (!os::MakeDirectory(folder) && os::Inspect(folder).kind != os::FileKind::kDirectory) {
    FailOther(folder + " is not a directory");
  }
}

std::string AbsoluteHostPath(const std::string& path) { return os::AbsolutePath(path); }

std::string CanonicalHostPath(const std::string& path) {
  std::string full = path;
  try {
    full = os::AbsolutePath(path);
  } catch (const RunFailure&) {
    // Taken as it stands, as the contract says.
  }
  full = WithoutTrailingSeparators(full);
  std::string head = full;
  std::string rest;  // the components after `head`, which are not there
  for (;;) {
    const std::string real = os::RealPath(head);
    if (!real.empty()) return rest.empty() ? real : Join(real, rest);
    const std::string parent = ParentOf(head);
    if (parent == head || parent == ".") return full;
    const std::string name = head.substr(head.rfind('/') + 1);
    rest = rest.empty() ? name : name + "/" + rest;
    head = parent;
  }
}

}  // namespace quorvane
