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
// Every operation on a file or on a directory's entries is first told to the file
// system's observer (file_observer.h, which names the few it leaves out), which tests use
// to count, fail or record them.
//
// A file is closed one way: by its object, when the owner's scope ends, however it ends
// (a failure's unwinding closes every file it passes). That close is the clean-up and
// never fails: an input file is closed, an uncommitted replacement removes its temporary
// file, an append writes out what it still holds and releases its lock. An owner that must
// know its work on a file went through calls Close (a replacement: Commit) when the work
// is done: it does the same closing early, with every failure reported, so that the end
// of the scope finds the file closed. The file system must outlive its files.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/failure.h"
#include "platform/file_observer.h"

namespace quorvane {

// The host directory that drive letter `letter` (upper-case) maps to; empty when unset.
using DriveLookup = std::function<std::string(char letter)>;

// Reads QUORVANE_DRIVE_X from the process environment (in DOS itself, where a drive is
// a drive, none is read).
DriveLookup EnvironmentDrives();

// The host folder that drive `letter` (either case) leads to: the folder `drives` names
// for it, else the drive's own root ("/" on POSIX, where a drive letter stands for the
// root, "C:/" on Windows, where it is the system's own drive).
struct DriveFolder {
  std::string folder;
  bool configured = false;  // from QUORVANE_DRIVE_X
  bool native = false;      // unconfigured, and the system's own drive
  bool settable = true;     // QUORVANE_DRIVE_X is read (not in DOS itself)
};
DriveFolder FolderOfDrive(char letter, const DriveLookup& drives);

// The process's working directory, as a host path.
std::string CurrentFolder();

// The folder of a host path as the resolver builds it (components joined with "/"):
// everything up to and including its last "/", which is the root itself at a root ("/",
// "C:/", "//server/share/"); "./" for a path without one.
std::string FolderOf(std::string_view host_path);

class FileSystem;
class ObservedFile;
class BufferedWriter;
class EndingSignalHold;
struct HostPath;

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

// The file system of one run: path resolution from a working directory, and the observer
// told of every operation.
class FileSystem {
 public:
  // `observer`, when given, must outlive the file system.
  explicit FileSystem(std::string working_dir, DriveLookup drives = EnvironmentDrives(),
                      FileOperationObserver* observer = nullptr);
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

  // Host path of the existing folder that `dos_folder` names, the text of a folder as
  // dos_path.h's ParseDosFolder takes it ("SCREENS\", "C:\BBS", "C:"; the empty text is
  // the working directory), resolved as the folders on the way to a file are. Throws kOther
  // for a bad name, and for a folder on the way, or the folder itself, that is missing or
  // not a folder.
  std::string ResolveFolder(const std::string& dos_folder);

  // Whether a file is where `dos_path` leads: true for a regular file, false when nothing
  // is there (in a directory that exists). Anything else standing there is not "false"
  // but a failure (kOther), as the opening of it would be: a folder ("... is a directory,
  // not a file"), a FIFO, a device or a socket ("... is not a regular file"); so are a
  // missing directory on the way and a bad name. Opens nothing.
  bool FileExists(const std::string& dos_path);

  // Where `dos_path` leads and what is there, resolved as the opening calls resolve it;
  // never fails, opens nothing and changes nothing.
  PathFacts Inspect(const std::string& dos_path);

  // The number a replacement's temporary file is named with (TemporaryPathOf): this
  // process's id, unless told to use another one, such as that of a killed run whose work
  // this one finishes, so that a run after it knows the names of both.
  long temporary_id() const { return temporary_id_; }
  void UseTemporaryId(long id) { temporary_id_ = id; }

  // Tells the observer of an operation about to be done; throws when it fails it.
  void Announce(const FileOperationEvent& operation) {
    if (observer_ != nullptr) observer_->Before(operation);
  }

  // A file of the working directory that this file system answers itself instead of the
  // disk, when a path names it by its bare name (in any letter case): a served run's drop
  // file, which came with the request from the DOS side. It is read as any input file
  // (every operation told to the observer, under the host path it would have), found,
  // missing or failing to open as `kind` says, and is never written.
  struct StandIn {
    enum class Kind { kBytes, kMissing, kUnreadable };
    std::string name;
    Kind kind = Kind::kBytes;
    std::string bytes;   // kBytes
    std::string detail;  // kUnreadable: why, for the failure
  };
  void SetStandIn(StandIn stand_in);
  // The bytes of the stand-in whose host path is `host_path`; nullptr for any other path.
  const std::string* StandInBytes(const std::string& host_path) const;

 private:
  const StandIn* StandInNamed(const std::string& dos_path) const;
  std::string StandInPath() const;

  std::string working_dir_;
  DriveLookup drives_;
  FileOperationObserver* observer_;
  long temporary_id_;
  std::optional<StandIn> stand_in_;
};

// A file open for reading.
class InputFile {
 public:
  // Opens an existing file by its host path, taken as it stands; kOther when it cannot be
  // opened (missing, or not a regular file).
  InputFile(FileSystem& fs, HostPath path);
  // Opens an existing file; throws as ResolveExisting does, kOther when the open fails.
  InputFile(FileSystem& fs, const std::string& dos_path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  // Hands the open file on (to the line reader that reads it); the file moved from may only
  // be destroyed.
  InputFile(InputFile&& other) noexcept;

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
  // Closes the file, failing as the close fails; reading is then a failure.
  void Close();

 private:
  std::unique_ptr<ObservedFile> file_;
  std::uint64_t read_ = 0;                 // bytes taken by Read so far
  std::uint64_t read_limit_ = UINT64_MAX;  // where Read stops
};

// A whole-file replacement: the bytes go to a temporary file in the target's directory
// (the target's name + "." + the file system's temporary_id(), normally the process id, +
// ".tmp", or an 8.3 name where names are 8.3: TemporaryPathOf), which Commit flushes to
// disk and renames over the target, then syncs the target's directory: once Commit
// returns, the new content is there even after a power cut. Until the rename the target
// keeps its previous content whole; a replacement destroyed uncommitted removes its temporary file, and so
// does an ending signal (ending_signals.h).
class ReplacementFile {
 public:
  // Replaces the file at a host path, taken as it stands; fails as below.
  ReplacementFile(FileSystem& fs, HostPath host_path);
  // Replaces the file at `host_path` by way of the temporary file `temporary` (a host path
  // in the same directory) instead of the usual name; one left there is removed first. For
  // a file of which only one run at a time can be writing, so that a later run knows the
  // name a killed one left, and for quorvane --serve's answers, which take 8.3 names that
  // DOS can list.
  ReplacementFile(FileSystem& fs, HostPath host_path, HostPath temporary);
  // Fails with kOther for a missing directory, a bad name, a directory, or an existing
  // target whose permission bits grant no write.
  ReplacementFile(FileSystem& fs, const std::string& dos_path);
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  void Write(std::string_view bytes);
  // Writes out, syncs, closes and renames the temporary file over the target, then syncs
  // the target's directory. A failed commit leaves the target as it was and removes the
  // temporary file (unless the rename went through); either way the file is closed.
  void Commit();

 private:
  FileSystem& fs_;
  std::string target_;
  std::string temp_;
  std::unique_ptr<ObservedFile> file_;
  std::unique_ptr<BufferedWriter> writer_;
};

// The temporary file that a replacement of the file at `host_target` made by the process
// `process_id` writes to.
std::string TemporaryPathOf(const std::string& host_target, long process_id);

// Where the append rule would start writing in the file `dos_path` leads to: its size, or
// the first Ctrl-Z among its last 128 bytes; 0 when there is no file. A look, as Inspect is:
// nothing is announced, nothing changes, and it never fails (empty when the file cannot be
// read, or is not a regular file).
std::optional<std::uint64_t> AppendPositionOf(FileSystem& fs, const std::string& dos_path);

// The first `limit` bytes and the size of the file `dos_path` leads to, looked at as
// AppendPositionOf looks: empty when it cannot be read; `exists` false (no bytes, size 0)
// when there is no file.
struct ContentLook {
  bool exists = false;
  std::string bytes;
  std::uint64_t size = 0;
};
std::optional<ContentLook> LookAtContent(FileSystem& fs, const std::string& dos_path, size_t limit);

// Writes `bytes` at the end of the existing file `dos_path`, without the append rule, a
// lock or a sync: for a run's own notes on the files it works on, which may be lost in a
// power cut but not in a kill.
void AppendUnsynced(FileSystem& fs, const std::string& dos_path, std::string_view bytes);

// Removes the file `dos_path` leads to, if there is one, and syncs its directory, so that
// it stays gone after a power cut. `quietly`: as a clean-up, never failing.
void RemoveDurably(FileSystem& fs, const std::string& dos_path, bool quietly = false);

// Removes the file at `host_path`, if there is one (a left-over temporary file).
// `quietly`: as a clean-up, never failing.
void RemoveLeftOver(FileSystem& fs, const std::string& host_path, bool quietly = false);

// Renames the file at `host_from` to `host_to` (both in one directory) and syncs the
// directory: to put in place a complete temporary file whose rename was cut off.
void MoveIntoPlace(FileSystem& fs, const std::string& host_from, const std::string& host_to);

// A file open for appending by the append rule: created empty when missing; writing
// starts at its end, or at the first Ctrl-Z among its last 128 bytes, where the file
// is cut first. An exclusive lock on the file is held from before the write position
// is found until the file is closed, so runs that append to one file at once never mix
// their text. Close syncs the file (and its directory, when the append created it) before
// the lock is released; an ending signal waits from the lock to the close. An append
// destroyed unclosed keeps what was written before: its buffered bytes go out as well as
// they can before the file is closed and its lock released.
class AppendFile {
 public:
  // Fails with kOther for a missing directory, a bad name, a directory, or an existing
  // file whose permission bits grant no write.
  AppendFile(FileSystem& fs, const std::string& dos_path);
  // An append that starts at `position` instead of where the append rule would start: the
  // file is cut there first (for an append cut short, written again from its start). A file
  // shorter than that is written at its end.
  AppendFile(FileSystem& fs, const std::string& dos_path, std::uint64_t position);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  void Write(std::string_view bytes);
  // Writes out, syncs and closes the file, failing as any of it fails; the file is closed
  // and its lock released either way.
  void Close();

 private:
  AppendFile(FileSystem& fs, const std::string& dos_path, std::optional<std::uint64_t> position);

  FileSystem& fs_;
  // From the lock to the close; declared before the file, so that it ends after the file
  // is closed when a failure ends the construction.
  std::unique_ptr<EndingSignalHold> hold_;
  std::unique_ptr<ObservedFile> file_;
  std::unique_ptr<BufferedWriter> writer_;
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

// ---- Host paths and folders ----
//
// Host paths are the operating system's own paths: those the resolver gives back, and those
// typed on a command line. They are taken as they stand: no drive is mapped, no letter case
// is matched, and on POSIX a "\" is a byte of a name like any other. A file found by
// resolution is opened by its host path (InputFile(fs, HostPath{path})), so that it is not
// resolved again as a DOS path. The functions below stand outside any FileSystem: they are
// told to no observer. They throw RunFailure with FailureKind::kOther and a detail naming the
// path and the system's reason.

// A host path where the file classes otherwise take a DOS path.
struct HostPath {
  std::string path;
};

enum class HostKind { kMissing, kFile, kFolder, kOther };

// What is at a host path, links followed.
struct HostPathFacts {
  HostKind kind = HostKind::kMissing;  // kFile for a regular file; kOther for a FIFO, a device...
  std::uint64_t size = 0;
  ClockReading modified;  // the local time of the last change (not kMissing)
};

// What is at `path`; kMissing when nothing is there, a failure for any other reason not to
// know.
HostPathFacts InspectHostPath(const std::string& path);

struct HostFolderEntry {
  std::string name;
  HostKind kind = HostKind::kMissing;  // what it leads to: kMissing for a link to nothing
  bool link = false;                   // the entry is a symbolic link
};

// The entries of the folder at `folder`, but "." and "..", in the order the system lists
// them. (Windows: names with characters that code page 437 lacks are left out.)
std::vector<HostFolderEntry> ListHostFolder(const std::string& folder);

// Removes the file, or the empty folder, at a host path, told to the file system's
// observer as a removal first (its failure is thrown); false when nothing was removed (not
// there, not empty, not of that kind).
bool RemoveHostFile(FileSystem& fs, const HostPath& path);
bool RemoveHostFolder(FileSystem& fs, const HostPath& path);

// `name` in the folder at `folder`, joined as the resolver joins components.
std::string HostPathIn(const std::string& folder, std::string_view name);

// Makes the folder at `path` and every missing folder on the way to it; an existing folder
// is no failure, anything else in the way is.
void MakeHostFolders(const std::string& path);

// `path` made absolute from the process's working directory, in its lexical normal form:
// "." dropped, "name/.." folded, one separator between components (POSIX: a trailing
// "/" kept). Nothing is looked up.
std::string AbsoluteHostPath(const std::string& path);

// AbsoluteHostPath(path) with every symbolic link, "." and ".." resolved on disk as far as
// the path leads to something; the rest, which is not there (yet), follows in its lexical
// normal form. Two host paths of one file give the same text. Never fails: a component
// that cannot be looked up counts as not there, and a path that cannot be made absolute
// (no working directory) is taken as it stands.
std::string CanonicalHostPath(const std::string& path);

}  // namespace quorvane
