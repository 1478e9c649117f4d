// The file half of the operating-system seam on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/ascii.h"
#include "platform/failure.h"
#include "platform/os.h"
#include "platform/time_posix.h"

namespace quorvane::os {
namespace {

// Calls `call` again for as long as a signal interrupts it (-1 with EINTR): the one place
// where interrupted calls are retried.
template <typename Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    // -1 is the failure value of the calls made through here, whether they give an int or a
    // ssize_t.
    auto result = call();
    // errno is read only after a -1, because a call that succeeds may leave an old EINTR standing
    // there.
    if (result != -1 || errno != EINTR) return result;
  }
}

// A call that failed; errno still holds its reason.
[[noreturn]] void FailOs(const char* what, const std::string& path) {
  // strerror turns errno into text here, so a caller must not run anything that can change errno
  // between the failed call and this one. Callers with clean-up to do first save errno and put it
  // back.
  Fail(FailureKind::kOther, std::string(what) + " " + path + ": " + std::strerror(errno));
}

int Descriptor(FileHandle file) { return static_cast<int>(file.native); }

FileHandle Handle(int fd) { return FileHandle{fd}; }

// Opens `path` without waiting on whatever it is, then keeps it only if it is a regular
// file, in blocking mode again. A FIFO, a device or a socket would make a read or write
// wait for another party, or never end.
int OpenRegular(const std::string& path, int flags, mode_t mode = 0) {
  // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for its other end. `mode`
  // counts only when `flags` holds O_CREAT.
  int fd = RetryInterrupted([&] { return ::open(path.c_str(), flags | O_NONBLOCK, mode); });
  // A failed open is handed back with errno untouched: the callers word the failure themselves,
  // and OpenForAppending looks for ENOENT in it.
  if (fd < 0) return fd;
  // Closed again when it is refused, once the failure has taken errno's reason.
  OwnedHandle file(Handle(fd));
  struct stat st;
  // The descriptor is looked up, not the path, so the answer is about the very file that was
  // opened even if the name has since been given to another.
  if (::fstat(fd, &st) != 0) FailOs("cannot look up", path);
  if (!S_ISREG(st.st_mode)) Fail(FailureKind::kOther, path + " is not a regular file");
  // The flags are read back and only O_NONBLOCK is taken out, so O_APPEND survives for the append
  // handle.
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) FailOs("cannot open", path);
  // Release ends the ownership of `file`; without it the descriptor would be closed on return.
  // From here on the caller has to close it.
  return Descriptor(file.Release());
}

}  // namespace

// Follows symbolic links, so a link whose target is gone counts as missing too. Only ENOENT gives
// the default FileInfo, which callers read as kMissing; other errors, such as a file used as a
// folder on the way (ENOTDIR), are failures.
FileInfo Inspect(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return FileInfo{};
    FailOs("cannot look up", path);
  }
  FileInfo info;
  info.kind = S_ISREG(st.st_mode)   ? FileKind::kRegular
              : S_ISDIR(st.st_mode) ? FileKind::kDirectory
                                    : FileKind::kOther;
  // True when any of the three write bits is set, whoever is asking: 0640 & 0222 is 0200, so
  // writable; 0444 & 0222 is 0, so read-only, even for root.
  info.writable = (st.st_mode & 0222) != 0;
  // Keeps the nine rwx bits with setuid, setgid and sticky, and drops the file type bits that
  // st_mode also carries.
  info.permissions = st.st_mode & 07777;
  info.size = static_cast<std::uint64_t>(st.st_size);
  // Regular files and directories fall through to the last text as well, so this says something
  // useful only when `kind` is not kRegular.
  info.other_kind = S_ISFIFO(st.st_mode)   ? "a FIFO"
                    : S_ISCHR(st.st_mode)  ? "a character device"
                    : S_ISBLK(st.st_mode)  ? "a block device"
                    : S_ISSOCK(st.st_mode) ? "a socket"
                                           : "not a regular file";
  return info;
}

// Asks the system about this user's rights, where FileInfo::writable looks at the mode bits alone.
// A path that cannot be looked up, a missing one included, gives false.
bool MayWrite(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Making an entry in a directory takes search permission besides write permission, hence X_OK
  // for directories.
  return ::access(path.c_str(), S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK) == 0;
}

// Gives the name as it stands on disk, or an empty string when nothing matches. An exact match
// wins; otherwise the directory is read through and names are compared without regard to case.
std::string FindEntry(const std::string& dir, const std::string& name) {
  struct stat st;
  // Adds a slash only where `dir` does not end in one: "/" and "a" give "/a", "/wd" and "a" give
  // "/wd/a".
  std::string exact = dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
  // stat follows links, so a dangling link of exactly this name is not found here but by the
  // listing below.
  if (::stat(exact.c_str(), &st) == 0) return name;
  if (errno != ENOENT) FailOs("cannot look up", exact);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) FailOs("cannot read directory", dir);
  std::string found;
  bool any = false;
  // readdir gives null both at the end and on an error, and only errno tells the two apart, so it
  // has to be zero beforehand.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    // Of several matches the smallest in byte order is kept, so the result does not depend on the
    // order the directory is read in. For "A.txt" with "a.txt" and "A.TXT" on disk it is "A.TXT",
    // as 'A' sorts before 'a'.
    if (SameIgnoringCase(candidate, name) && (!any || candidate < found)) {
      found = candidate;
      any = true;
    }
  }
  // Saved before closedir, which may change errno.
  int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) {
    errno = read_error;
    FailOs("cannot read directory", dir);
  }
  return found;
}

// The letter plays no part: a drive without a folder of its own starts at the one root there is.
std::string DriveRoot(char) { return "/"; }

bool DrivesAreNative() { return false; }

bool HasDriveFolders() { return true; }

std::string RootDirectory() { return "/"; }

// Makes Resolve tell the path parser not to read UNC shares.
bool HasUncShares() { return false; }

std::string UncShareRoot(const std::string& server, const std::string& share) {
  return "/" + server + "/" + share;
}

// The test for empty comes first, so path[0] is a real character.
bool IsAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// O_CLOEXEC here and in the other opens keeps the descriptor from being inherited by a program
// started with exec.
FileHandle OpenForReading(const std::string& path) {
  int fd = OpenRegular(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailOs("cannot open", path);
  return Handle(fd);
}

// O_EXCL makes the call fail when the name is taken, even by a dangling link, so an existing file
// is never opened or emptied. The umask takes its bits out of 0666.
FileHandle CreateNew(const std::string& path) {
  int fd = OpenRegular(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) FailOs("cannot create", path);
  return Handle(fd);
}

// Opened for reading too, since the end of the file has to be read to find where appended text
// goes. The first open goes without O_CREAT, which is how `created` learns whether the file was
// there.
FileHandle OpenForAppending(const std::string& path, bool* created) {
  // O_APPEND: once the file is cut where the append rule says, its end is the write
  // position, and the lock keeps it there until the file is closed.
  const int flags = O_RDWR | O_APPEND | O_CLOEXEC;
  int fd = OpenRegular(path, flags);
  *created = false;
  // ENOENT can also mean that the folder is missing; the second open then fails the same way and
  // is reported below.
  if (fd < 0 && errno == ENOENT) {
    fd = OpenRegular(path, flags | O_CREAT, 0666);
    *created = true;
  }
  if (fd < 0) FailOs("cannot open", path);
  return Handle(fd);
}

// May give fewer bytes than asked for; 0 means the end of the file when `n` is not 0.
size_t Read(FileHandle file, char* buffer, size_t n, const std::string& path) {
  ssize_t got = RetryInterrupted([&] { return ::read(Descriptor(file), buffer, n); });
  if (got < 0) FailOs("cannot read", path);
  return static_cast<size_t>(got);
}

// Fills the buffer unless the file ends first, and leaves the read position alone, as pread does.
// With a file of 10 bytes, 4 bytes asked for at offset 8 give 2: one pread brings 2, the next, at
// offset 10, brings 0 and ends the loop.
size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, size_t n,
              const std::string& path) {
  size_t total = 0;
  while (total < n) {
    ssize_t got = RetryInterrupted([&] {
      return ::pread(Descriptor(file), buffer + total, n - total,
                     static_cast<off_t>(offset + total));
    });
    if (got < 0) FailOs("cannot read", path);
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

// write may take only part of the bytes, so the loop goes on with what is left. After a failure
// some of the bytes may already be in the file.
void WriteAll(FileHandle file, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t n =
        RetryInterrupted([&] { return ::write(Descriptor(file), bytes.data(), bytes.size()); });
    if (n < 0) FailOs("cannot write", path);
    // A write of 0 bytes sets no errno, so the message is made here and not by FailOs; going round
    // again could loop forever.
    if (n == 0) Fail(FailureKind::kOther, "cannot write " + path + ": nothing was written");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// The same loop as WriteAll, for callers that must not get an exception: false means that some or
// all of the bytes were not written.
bool WriteQuietly(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n =
        RetryInterrupted([&] { return ::write(Descriptor(file), bytes.data(), bytes.size()); });
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::uint64_t Size(FileHandle file, const std::string& path) {
  struct stat st;
  if (::fstat(Descriptor(file), &st) != 0) FailOs("cannot look up", path);
  return static_cast<std::uint64_t>(st.st_size);
}

// On a handle opened with O_APPEND the next write lands at the new end, so no seek is needed after
// cutting.
void Truncate(FileHandle file, std::uint64_t size, const std::string& path) {
  if (RetryInterrupted([&] { return ::ftruncate(Descriptor(file), static_cast<off_t>(size)); }) !=
      0) {
    FailOs("cannot cut", path);
  }
}

void Sync(FileHandle file, const std::string& path) {
  if (RetryInterrupted([&] { return ::fsync(Descriptor(file)); }) != 0) FailOs("cannot sync", path);
}

// fchmod is not subject to the umask, so the bits arrive exactly as in `like`. A refusal is
// ignored.
void CopyPermissionsQuietly(FileHandle file, const FileInfo& like) {
  (void)::fchmod(Descriptor(file), static_cast<mode_t>(like.permissions));
}

// Syncing a file does not by itself make its name last; a created or renamed entry is on disk once
// its directory has been synced.
void SyncDirectory(const std::string& dir) {
  int fd = RetryInterrupted(
      [&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK); });
  if (fd < 0) FailOs("cannot open directory", dir);
  int synced = RetryInterrupted([&] { return ::fsync(fd); });
  // Kept because the close below may change errno.
  int error = errno;
  ::close(fd);
  // A file system that cannot sync a directory has nothing more to give.
  if (synced != 0 && error != EINVAL && error != ENOTSUP && error != EOPNOTSUPP) {
    errno = error;
    FailOs("cannot sync directory", dir);
  }
}

// Waits as long as another open of the file holds the lock. flock ties the lock to the open file,
// so it goes when the last descriptor of that open is closed.
void Lock(FileHandle file, const std::string& path) {
  if (RetryInterrupted([&] { return ::flock(Descriptor(file), LOCK_EX); }) != 0) {
    FailOs("cannot lock", path);
  }
}

bool TryLock(FileHandle file, const std::string& path) {
  if (RetryInterrupted([&] { return ::flock(Descriptor(file), LOCK_EX | LOCK_NB); }) == 0) {
    return true;
  }
  // Only "held elsewhere" is an answer; any other reason is a failure.
  if (errno == EWOULDBLOCK) return false;
  FailOs("cannot lock", path);
}

// The handle is emptied before the close, so that after a failure no clean-up closes the same
// number again, which might by then belong to another file.
void Close(FileHandle& file, const std::string& path) {
  int fd = Descriptor(file);
  file = FileHandle{};
  // The descriptor is gone even when close reports EINTR (Linux), so it is not retried.
  if (::close(fd) != 0 && errno != EINTR) FailOs("cannot close", path);
}

// Leaves the handle empty, so a second call does nothing.
void CloseQuietly(FileHandle& file) {
  if (file.is_open()) ::close(Descriptor(file));
  file = FileHandle{};
}

// rename swaps the target in one step: others see the old file or the new one. Both paths must lie
// on the same file system.
void RenameReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) FailOs("cannot rename into", to);
}

bool RemoveQuietly(const char* path) { return ::unlink(path) == 0; }

bool RemoveEmptyDirectoryQuietly(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

long ProcessId() { return static_cast<long>(::getpid()); }

bool ShortNamesOnly() { return false; }

// ---- host folders ----

namespace {

FileKind KindOfMode(mode_t mode) {
  return S_ISREG(mode)   ? FileKind::kRegular
         : S_ISDIR(mode) ? FileKind::kDirectory
                         : FileKind::kOther;
}

std::string WorkingDirectory() {
  // getcwd reports ERANGE when the buffer is too small; it then doubles, 256, 512, 1024 and so on,
  // until the path fits.
  for (size_t size = 256;; size *= 2) {
    std::unique_ptr<char[]> buffer(new char[size]);
    if (::getcwd(buffer.get(), size) != nullptr) return buffer.get();
    if (errno != ERANGE) FailOs("cannot look up", "the working directory");
  }
}

}  // namespace

// Reads all names and closes the listing before looking at any entry. The entries come in the
// directory's own order, without "." and "..".
std::vector<DirectoryEntry> ListDirectory(const std::string& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) FailOs("cannot read directory", dir);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) {
    errno = read_error;
    FailOs("cannot read directory", dir);
  }
  std::vector<DirectoryEntry> entries;
  for (std::string& name : names) {
    const std::string path = dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
    struct stat st;
    // lstat looks at the entry itself, which is the only way to see that it is a link.
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) continue;  // removed since it was listed
      FailOs("cannot look up", path);
    }
    DirectoryEntry entry;
    // `path` was built from `name` above, so the name can be moved out now.
    entry.name = std::move(name);
    entry.link = S_ISLNK(st.st_mode);
    // For a link the kind is that of its target. When the target cannot be looked up, `kind` keeps
    // its default.
    if (!entry.link) {
      entry.kind = KindOfMode(st.st_mode);
    } else if (::stat(path.c_str(), &st) == 0) {
      entry.kind = KindOfMode(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

ClockReading ModifiedTime(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) FailOs("cannot look up", path);
  ClockReading r;
  // Nanoseconds divided by 10,000,000 give hundredths of a second, 0 to 99: 250,000,000 becomes
  // 25.
  if (!ReadingOf(st.st_mtim.tv_sec, static_cast<int>(st.st_mtim.tv_nsec / 10000000), r)) {
    FailOs("cannot convert the time of", path);
  }
  return r;
}

// False means that something of this name exists, not necessarily a folder; a caller who needs one
// has to look.
bool MakeDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  if (errno == EEXIST) return false;
  FailOs("cannot make directory", path);
}

// POSIX paths have one root and "/" alone separates: "." is dropped, "name/.." folded
// (".." at the root stays there), and a path that ended in a separator, "." or ".." still
// ends in "/".
std::string AbsolutePath(const std::string& path) {
  const std::string full = IsAbsolute(path) ? path : WorkingDirectory() + "/" + path;
  // `full` holds at least one slash, so rfind finds one and this is the text after the last.
  const std::string_view last = std::string_view(full).substr(full.rfind('/') + 1);
  const bool trailing = last.empty() || last == "." || last == "..";
  // These views point into `full`, which must stay unchanged until the result is built.
  std::vector<std::string_view> kept;
  std::string_view rest(full);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    // For "/a/./b/../c" the pieces are "", "a", ".", "b", ".." and "c"; "b" is put in and taken
    // out again, leaving "/a/c". Links are not looked at: ".." simply drops the name before it.
    rest.remove_prefix(slash == std::string_view::npos ? rest.size() : slash + 1);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(component);
  }
  std::string normal;
  for (std::string_view component : kept) {
    normal += '/';
    normal += component;
  }
  // One slash covers both cases: "/a/../.." keeps nothing and gives "/", "/a/b/.." gives "/a/".
  if (normal.empty() || trailing) normal += '/';
  return normal;
}

// Follows links and needs the whole path to exist; an empty string stands for any failure.
// realpath allocates its result with malloc here, so it is given back with free.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace quorvane::os
