// What a file system can be given to watch its work: every operation on a file (its
// opening, each read, size, write, cut, lock and sync, its close) and on a directory's
// entries (a sync, a rename, a removal), announced before the operating system does it.
// Tests count them, fail any one of them, or record what a run changes on disk.
//
// Not announced: looking at a path, which changes nothing (the directory reads and the
// looks at each entry that resolve a path, the look at a file before it is replaced,
// appended to or locked, FileSystem::Inspect with its access checks, and the looks of
// AppendPositionOf and LookAtContent, which read a file's bytes for a run's record of what
// it is about to do and never fail); and a replacement's
// temporary file taking the permission bits of the file it replaces, which changes no
// content and never fails.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvane {

enum class FileOperation {
  kOpen,      // an existing file opened (for reading, appending or locking)
  kCreate,    // a file created: a temporary file, or a missing file opened to append or lock
  kRead,      // one read of a file
  kSize,      // the size of an open file looked up
  kWrite,     // bytes handed to the operating system
  kTruncate,  // a file cut to a size
  kSyncFile,  // a file's data and size flushed to the disk
  kSyncDir,   // a directory's entries flushed to the disk
  kRename,    // a file renamed over another one
  kRemove,    // a file removed
  kLock,      // an exclusive lock taken on an open file, or one try at it; the close ends it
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
