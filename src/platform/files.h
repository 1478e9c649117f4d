// Files and paths: the stand-ins for the DOS file calls. The only code that opens files.
//
// Paths handed to this layer are DOS-style texts as the sysop configures them (parsed as
// dos_path.h says): "\" separates like "/"; "X:" maps to the directory in QUORVANE_DRIVE_X
// (or, when that is unset or empty, to the drive's root: "/" on POSIX); a path that starts
// with a separator and has no drive starts at the root; any other path is taken from the
// working directory. "." and ".." keep their usual meaning. Every component matches an
// existing entry as the operating system finds it (on POSIX without regard to ASCII letter
// case: an exact match wins, else the first case-insensitive match in byte order). A file
// that is created takes its last component as written; directories are never created.
//
// Every failure is thrown as RunFailure: kMissingFile when the named file does not
// exist in a directory that does, kOther for everything else (missing directory, bad
// name, a directory or anything else that is not a regular file where a file is wanted, a
// target without write permission bits, a read, write, sync or rename that fails).
//
// Every operation on a file or directory is first told to the file system's observer
// (file_observer.h), which tests use to count, fail or record them.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/file_observer.h"

namespace quorvane {

// The host directory that drive letter `letter` (upper-case) maps to; empty when unset.
using DriveLookup = std::function<std::string(char letter)>;

// Reads QUORVANE_DRIVE_X from the process environment.
DriveLookup EnvironmentDrives();

class FileSystem;
class ObservedFile;
class BufferedWriter;
class EndingSignalHold;

// What a path leads to, found without opening or changing anything.
struct PathFacts {
  enum class Kind {
    kUnresolved,  // the path cannot lead to a file: `detail` says why
    kNoFolder,    // a directory on the way does not exist: `host_path` is the first such
    kMissing,     // no such file, in a directory that exists
    kRegular,
    kOther,  // a FIFO, a device, a socket: `detail` names it
  };
  Kind kind = Kind::kUnresolved;
  // The host path: the file's, or that of the component where resolution ended.
  std::string host_path;
  std::string detail;
  std::uint64_t size = 0;
  bool writable = false;            // a write permission bit is set and this process may write
  bool directory_writable = false;  // a file may be created beside it
};

// Anything the file system must be able to close when the run ends.
class OpenHandle {
 public:
  virtual ~OpenHandle() = default;
  // Closes without throwing; an uncommitted replacement removes its temporary file.
  virtual void Abandon() = 0;
};

// The file system of one run: path resolution from a working directory, the registry of
// open files that "close all files" closes, and the observer told of every operation.
class FileSystem {
 public:
  // `observer`, when given, must outlive the file system.
  explicit FileSystem(std::string working_dir, DriveLookup drives = EnvironmentDrives(),
                      FileOperationObserver* observer = nullptr);
  ~FileSystem();
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  // Host path of the existing file named by `dos_path`; throws kMissingFile when it
  // does not exist in an existing directory, kOther for the other failures (a
  // directory is not a file).
  std::string ResolveExisting(const std::string& dos_path);

  // Host path of the file to write: the existing entry (in whatever letter case it has
  // on disk) or, when there is none, the last component as written inside the existing
  // directory. Throws kOther for a missing directory, a bad name or a directory.
  std::string ResolveForWrite(const std::string& dos_path);

  // Whether `dos_path` names an existing regular file (no failure for a missing one;
  // kOther for a missing directory, a bad name, or an entry that is not a regular file).
  bool Exists(const std::string& dos_path);

  // Where `dos_path` leads and what is there, resolved as the opening calls resolve it;
  // never fails, opens nothing and changes nothing.
  PathFacts Inspect(const std::string& dos_path);

  // Closes every file still open. Safe to call at any time, any number of times.
  void CloseAll();

  // Registry used by the file classes below.
  void Register(OpenHandle* handle) { open_.insert(handle); }
  void Unregister(OpenHandle* handle) { open_.erase(handle); }

  // Tells the observer of an operation about to be done; throws when it fails it.
  void Announce(const FileOperationEvent& operation) {
    if (observer_ != nullptr) observer_->Before(operation);
  }

 private:
  std::string working_dir_;
  DriveLookup drives_;
  FileOperationObserver* observer_;
  std::set<OpenHandle*> open_;
};

// A file open for reading.
class InputFile : public OpenHandle {
 public:
  // Opens an existing file; throws as ResolveExisting does, kOther when the open fails.
  InputFile(FileSystem& fs, const std::string& dos_path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Reads the next bytes, up to n; returns 0 only at the physical end. kOther on error.
  size_t Read(char* buffer, size_t n);
  // Reads up to n bytes from `offset` without moving the sequential position; fewer
  // (or none) at the end of the file.
  size_t ReadAt(std::uint64_t offset, char* buffer, size_t n);
  // A read in two halves, for a reader that has its blocks read on another thread: the
  // announcement, made on the thread that uses the bytes in the order it uses them, and
  // the read itself, which may run on any thread (and on two at once) and ends where
  // Read would end. Bytes taken by Read so far: where its next read begins.
  void AnnounceRead();
  size_t ReadAtUnannounced(std::uint64_t offset, char* buffer, size_t n);
  std::uint64_t read_so_far() const { return read_; }
  std::uint64_t Size();
  // From now on Read ends where the file ends now: bytes added to it later (it may be the
  // very file being appended to) are not read.
  void StopAtCurrentEnd();
  void Close();
  void Abandon() override;

 private:
  FileSystem& fs_;
  std::unique_ptr<ObservedFile> file_;
  std::uint64_t read_ = 0;                 // bytes taken by Read so far
  std::uint64_t read_limit_ = UINT64_MAX;  // where Read stops
};

// A whole-file replacement: the bytes go to a temporary file in the target's directory
// (the target's name + "." + process id + ".tmp"), which Commit flushes to disk and
// renames over the target, then syncs the target's directory: once Commit returns, the new
// content is there even after a power cut. Until the rename the target keeps its previous
// content whole; a replacement that is destroyed or abandoned uncommitted removes its
// temporary file, and so does an ending signal (ending_signals.h).
class ReplacementFile : public OpenHandle {
 public:
  // Fails with kOther for a missing directory, a bad name, a directory, or an existing
  // target whose permission bits grant no write.
  ReplacementFile(FileSystem& fs, const std::string& dos_path);
  ~ReplacementFile() override;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(std::string_view bytes);
  // Writes out, syncs, closes and renames the temporary file over the target, then syncs
  // the target's directory.
  void Commit();
  void Abandon() override;

 private:
  FileSystem& fs_;
  std::string target_;
  std::string temp_;
  std::unique_ptr<ObservedFile> file_;
  std::unique_ptr<BufferedWriter> writer_;
};

// A file open for appending by the append rule: created empty when missing; writing
// starts at its end, or at the first Ctrl-Z among its last 128 bytes, where the file
// is cut first. An exclusive lock on the file is held from before the write position
// is found until the file is closed, so runs that append to one file at once never mix
// their text. Close syncs the file (and its directory, when the append created it) before
// the lock is released; an ending signal waits from the lock to the close.
class AppendFile : public OpenHandle {
 public:
  // Fails with kOther for a missing directory, a bad name, a directory, or an existing
  // file whose permission bits grant no write.
  AppendFile(FileSystem& fs, const std::string& dos_path);
  ~AppendFile() override;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Write(std::string_view bytes);
  void Close();
  void Abandon() override;

 private:
  FileSystem& fs_;
  std::unique_ptr<ObservedFile> file_;
  std::unique_ptr<BufferedWriter> writer_;
  std::unique_ptr<EndingSignalHold> hold_;  // from the lock to the close
  bool created_ = false;
};

// An exclusive whole-file lock on a file of the working directory, created empty when
// missing and never removed. Held until the object is destroyed.
class LockFile {
 public:
  // Waits up to `wait` (on the monotonic clock) for the lock; nullptr when it could not
  // be had in that time. Throws kOther when the file cannot be opened or created.
  static std::unique_ptr<LockFile> Acquire(FileSystem& fs, const std::string& dos_path,
                                           std::chrono::milliseconds wait);
  ~LockFile();
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  explicit LockFile(std::unique_ptr<ObservedFile> file);
  std::unique_ptr<ObservedFile> file_;
};

}  // namespace quorvane
