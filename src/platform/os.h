// The seam to the operating system: the calls each port of the platform layer implements.
//
// Code above src/platform/ reaches the operating system only through the platform's
// classes (FileSystem and its files, Console, Clock), and they reach it only through the
// functions declared here. Each operating system implements all of them in files of its
// own, picked by the build from their suffix (never by #ifdef in code that uses them):
//
//   files_posix.cpp    files_windows.cpp    files, directory entries and listings, locks,
//                                           one-step takes, the process id
//   console_posix.cpp  console_windows.cpp  standard streams, the terminal, ending signals
//   clock_posix.cpp    clock_windows.cpp    local time
//
// and in DOS itself (QUORVANE.EXE) files_dos.cpp, console_dos.cpp and clock_dos.cpp.
//
// The rules themselves are portable and live over this seam: DOS path parsing
// (dos_path.cpp), path resolution from the working directory and the drives
// (files_resolution.cpp), the file classes with their one buffered writer, the append
// rule and the order of a replacement's steps and of the syncs that make it durable
// (files_classes.cpp), temporary file names and the looks and removals of a run's record
// (files_looks.cpp), host paths (files_host.cpp), the operation observer
// (files_observer.cpp), the console grid and its snapshot (console.cpp), the hold on
// ending signals (ending_signals.cpp).
//
// For every function: paths are host paths as the resolver builds them (components joined
// with "/"); a failure throws RunFailure with FailureKind::kOther and a detail naming the
// call, the path and the system's reason; a call interrupted by a signal is retried and
// never reported; the functions named ...Quietly never throw and report nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace quorvane::os {

// ---- files ----

// An open file of the operating system: a POSIX descriptor, or a Windows HANDLE's value.
struct FileHandle {
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t native = kClosed;
  bool is_open() const { return native != kClosed; }
};

enum class FileKind { kMissing, kRegular, kDirectory, kOther };

// What the directory entry at a path names, links followed.
struct FileInfo {
  FileKind kind = FileKind::kMissing;
  // Whether any write permission is granted (POSIX: mode & 0222; Windows: no read-only
  // attribute). Judged from the bits alone, so it holds for root too.
  bool writable = false;
  // The permission bits, for a replacement to keep those of the file it replaces.
  std::uint32_t permissions = 0;
  // The size in bytes, and for FileKind::kOther what it is in words ("a FIFO"), for the
  // setup check's report.
  std::uint64_t size = 0;
  const char* other_kind = "";
};

// FileKind::kMissing when nothing is there; throws for any other failure to look.
FileInfo Inspect(const std::string& path);

// Whether this process may write the file at `path`, or create files in the directory
// at `path`, as the operating system judges it now. Never throws.
bool MayWrite(const std::string& path);

// The name of the entry of directory `dir` that `name` names: `name` itself when such an
// entry exists, else, where the file system tells letter case apart, the first entry in
// byte order equal to `name` with ASCII letters folded. Empty when there is none. Throws
// when `dir` cannot be read.
std::string FindEntry(const std::string& dir, const std::string& name);

// Where paths start: the root directory of drive `letter` (upper-case) when no drive
// folder is configured for it (POSIX: "/"), the root of a path that starts with a separator
// (POSIX: "/"), and whether a path that starts with two separators names a UNC share.
std::string DriveRoot(char letter);
// Whether a drive letter with no folder configured is a drive of the system itself
// (Windows, DOS), rather than a stand-in for the root (POSIX).
bool DrivesAreNative();
// Whether a drive letter may be configured to stand for a folder (QUORVANE_DRIVE_X): not in
// DOS itself, whose drives are the drives the BBS has.
bool HasDriveFolders();
std::string RootDirectory();
bool HasUncShares();
// The directory a UNC share stands for (only called where HasUncShares()).
std::string UncShareRoot(const std::string& server, const std::string& share);
// Whether `path` is absolute; a relative drive folder is taken from the working directory.
bool IsAbsolute(const std::string& path);

// Every open refuses, without waiting, an entry that is not a regular file (a FIFO, a
// device, a socket): a non-blocking open, a look at what was opened, and blocking mode
// again for a regular file. Opened handles are not inherited by child processes.

// An existing file, for reading.
FileHandle OpenForReading(const std::string& path);
// A new file for writing, which must not exist yet (the temporary file of a replacement).
FileHandle CreateNew(const std::string& path);
// A file for reading and appending, created empty when missing: every write goes to its
// end. `*created` tells whether this call created it.
FileHandle OpenForAppending(const std::string& path, bool* created);

// One read from the current position: up to `n` bytes, 0 only at the end of the file.
size_t Read(FileHandle file, char* buffer, size_t n, const std::string& path);
// Up to `n` bytes from `offset`, as many as the file has there (0 past its end); the
// current position does not move.
size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, size_t n,
              const std::string& path);
// Writes all of `bytes` at the current position (at the end for an appended file).
void WriteAll(FileHandle file, std::string_view bytes, const std::string& path);
// Writes what it can of `bytes`; false when not all of it went out.
bool WriteQuietly(FileHandle file, std::string_view bytes);
std::uint64_t Size(FileHandle file, const std::string& path);
void Truncate(FileHandle file, std::uint64_t size, const std::string& path);
// Flushes the file's data and size to the disk (fsync; FlushFileBuffers).
void Sync(FileHandle file, const std::string& path);
// Gives the file the permissions of another one, as far as the file system allows.
void CopyPermissionsQuietly(FileHandle file, const FileInfo& like);

// Flushes the entries of directory `dir` to the disk, so that files created in it and
// renamed into it are there after a power cut. A file system that cannot sync a directory
// (POSIX: EINVAL, ENOTSUP from fsync, as on some network mounts) is no failure; any other
// failure is. (Windows: where write-through moves and flushed files make this needless,
// it does nothing.)
void SyncDirectory(const std::string& dir);

// Exclusive whole-file locks between processes, advisory (POSIX: flock; Windows:
// LockFileEx on one byte far past any data). Released when the file is closed.
void Lock(FileHandle file, const std::string& path);     // waits for it
bool TryLock(FileHandle file, const std::string& path);  // false when another holds it

// Closes the file; it is closed, and `file` is closed, even when this throws.
void Close(FileHandle& file, const std::string& path);
void CloseQuietly(FileHandle& file);

// An open file that its owner closes, quietly, when the owner's scope ends however it ends
// (a failure's unwinding included), unless it was closed before or handed on.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(FileHandle file) : file_(file) {}
  ~OwnedHandle() { os::CloseQuietly(file_); }
  OwnedHandle(OwnedHandle&& other) noexcept : file_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      os::CloseQuietly(file_);
      file_ = other.Release();
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  FileHandle get() const { return file_; }
  bool is_open() const { return file_.is_open(); }
  // Hands the file on: from now on this object owns nothing.
  FileHandle Release() {
    const FileHandle file = file_;
    file_ = FileHandle{};
    return file;
  }
  // Closes the file now, failing as Close fails; it is closed either way.
  void Close(const std::string& path) { os::Close(file_, path); }
  void CloseQuietly() { os::CloseQuietly(file_); }

 private:
  FileHandle file_;
};

// Renames `from` over `to` in one step: `to` is the old file or the new one, never
// missing (POSIX: rename; Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH, retried while another process holds `to` open).
void RenameReplacing(const std::string& from, const std::string& to);
// Removes a file; false when it could not be (or was not there). Safe in a signal handler.
bool RemoveQuietly(const char* path);

// The process's id, which keeps the temporary files of two runs apart.
long ProcessId();
// Whether every name of a file is a DOS name of 8 and 3 characters (DOS itself), so that
// a temporary file cannot take its target's name with more after it.
bool ShortNamesOnly();

// ---- host folders: listing, making, absolute and real paths ----

// One entry of a directory: its name, and what it leads to, links followed (kMissing for a
// link that leads nowhere).
struct DirectoryEntry {
  std::string name;
  FileKind kind = FileKind::kMissing;
  bool link = false;  // a symbolic link (Windows: any reparse point)
};

// The entries of directory `dir` but "." and "..", in the order the system lists them.
// (Windows: names with characters that code page 437 lacks are left out.)
std::vector<DirectoryEntry> ListDirectory(const std::string& dir);

// The local time at which the file or directory at `path` was last changed.
ClockReading ModifiedTime(const std::string& path);

// Makes the directory `path`, whose parent exists; false when anything is there already.
bool MakeDirectory(const std::string& path);
// Removes the empty directory `path`; false when it could not be (not there, not empty,
// not a directory). Never throws.
bool RemoveEmptyDirectoryQuietly(const std::string& path);

// `path` made absolute from the process's working directory, "." and ".." folded and
// separators made single without looking at the disk (POSIX: a trailing "/" stays), as
// the system's own rules for its paths say.
std::string AbsolutePath(const std::string& path);

// The absolute path of what is at `path`, every link, "." and ".." resolved on disk (POSIX:
// realpath; Windows: the final path of the opened file). Empty when nothing can be found
// there (missing, or out of reach). Never throws.
std::string RealPath(const std::string& path);

// ---- console ----

// Makes sure standard input, output and error are open (on the null device where they
// were closed), so that no file the run opens takes their place and receives the
// console's output, and keeps a closed pipe on the output from ending the run. Returns
// whether standard output is a terminal (which then takes UTF-8 and ANSI sequences).
bool PrepareStandardStreams();
// Whether standard error writes to the terminal that standard output is on (POSIX: both are
// terminals, the same one; Windows: both are the console), so that a line written there
// lands on the screen that standard output draws.
bool StandardErrorOnOutputTerminal();
// Writes to standard output as far as it goes; false when not all of `bytes` went out.
// Safe in a signal handler.
bool WriteStandardOutput(std::string_view bytes);
// Writes to standard error as far as it goes, as a text stream of the system (Windows: each
// LF as CR LF); false when not all of `bytes` went out.
bool WriteStandardError(std::string_view bytes);

// Ending signals: SIGTERM, SIGINT and SIGHUP (Windows: the console's Ctrl-C, Ctrl-Break
// and close events). From this call on, each one that arrives calls `on_signal` with its
// number, in a signal handler (Windows: on the handler's thread), which may only use calls
// that are safe there.
void CatchEndingSignals(void (*on_signal)(int signal));
// Blocks the ending signals on the calling thread; a thread it starts meanwhile starts with
// them blocked. Returns what to hand to RestoreEndingSignals: which of them were blocked
// before. (Windows: the console's events come on a thread of their own and are never
// handled on a thread of the process; nothing to block.)
unsigned BlockEndingSignals();
void RestoreEndingSignals(unsigned blocked_before);
// Whether none of the ending signals can be handled on the calling thread (Windows: true).
bool EndingSignalsBlocked();
// Ends the process as `signal`'s default action does (POSIX: the default disposition
// restored and the signal raised again, so the parent sees it). Safe in a signal handler.
[[noreturn]] void EndBySignal(int signal);

// ---- clock ----

// The local date and time now.
ClockReading LocalTime();

}  // namespace quorvane::os
