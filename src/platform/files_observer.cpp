// The names of the file operations the observer is told of, and the announced steps on
// directories' entries: a directory's sync, a rename, a removal as a clean-up.
#include "platform/file_observer.h"
#include "platform/files_parts.h"
#include "platform/os.h"

namespace quorvane {

const char* FileOperationName(FileOperation kind) {
  switch (kind) {
    case FileOperation::kOpen:
      return "open";
    case FileOperation::kCreate:
      return "create";
    case FileOperation::kRead:
      return "read";
    case FileOperation::kSize:
      return "size";
    case FileOperation::kWrite:
      return "write";
    case FileOperation::kTruncate:
      return "truncate";
    case FileOperation::kSyncFile:
      return "sync-file";
    case FileOperation::kSyncDir:
      return "sync-dir";
    case FileOperation::kRename:
      return "rename";
    case FileOperation::kRemove:
      return "remove";
    case FileOperation::kLock:
      return "lock";
    case FileOperation::kClose:
      return "close";
  }
  return "?";
}

namespace file_parts {

void SyncDirectoryOf(FileSystem& fs, const std::string& host_path) {
  const std::string dir = FolderOf(host_path);
  fs.Announce(Event(FileOperation::kSyncDir, dir));
  os::SyncDirectory(dir);
}

void Rename(FileSystem& fs, const std::string& from, const std::string& to) {
  FileOperationEvent event = Event(FileOperation::kRename, from);
  event.target = to;
  fs.Announce(event);
  os::RenameReplacing(from, to);
}

void RemoveQuietly(FileSystem& fs, const std::string& path) {
  FileOperationEvent event = Event(FileOperation::kRemove, path);
  event.may_fail = false;
  fs.Announce(event);
  (void)os::RemoveQuietly(path.c_str());
}

}  // namespace file_parts
}  // namespace quorvane
