// What a file system can be given to watch its work: every operation on a file or a
// directory, announced before the operating system does it. Tests count them, fail any
// one of them, or record what a run changes on disk.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

enum class FileOperation {
  kOpen,      // an existing file opened (for reading, appending or locking)
  kCreate,    // a file created: a temporary file, or a missing file opened to append or lock
  kRead,      // one read of a file
  kWrite,     // bytes handed to the operating system
  kTruncate,  // a file cut to a size
  kSyncFile,  // a file's data and size flushed to the disk
  kSyncDir,   // a directory's entries flushed to the disk
  kRename,    // a file renamed over another one
  kRemove,    // a file removed
  kClose,     // a file closed
};

// The operation's name in lower case ("sync-file", "rename"), for messages.
const char* FileOperationName(FileOperation kind);

struct FileOperationEvent {
  FileOperation kind = FileOperation::kOpen;
  // The host path of the file; for kSyncDir the directory, for kRename the file renamed.
  std::string_view path;
  // kRename: the host path it is renamed to.
  std::string_view target;
  // kWrite: where the bytes go in the file; kTruncate: the size the file is cut to.
  std::uint64_t offset = 0;
  // kWrite: the bytes.
  std::string_view bytes;
  // False for the clean-up after a failure (closing, removing a temporary file, writing
  // out what an abandoned append still held): its own failure is ignored, so the
  // observer must let it through, but it changes the disk like any other.
  bool may_fail = true;
};

// Told of every operation before it is done. Before() may throw, as the operation itself
// would (a RunFailure): the operation is then not done.
class FileOperationObserver {
 public:
  virtual ~FileOperationObserver() = default;
  virtual void Before(const FileOperationEvent& operation) = 0;
};

}  // namespace quorvane
