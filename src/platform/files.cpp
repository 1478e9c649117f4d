#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

// Writes are held until this many bytes are waiting, then handed to the OS at once.
constexpr size_t kWriteBuffer = 64 * 1024;
// The append rule looks for a Ctrl-Z among this many bytes at the end of the file.
constexpr size_t kAppendTail = 128;
constexpr char kCtrlZ = '\x1A';

// The fault seam: the operation whose count reaches fault_at fails with fault_kind.
long operation_count = 0;
long fault_at = 0;
FailureKind fault_kind = FailureKind::kOther;

[[noreturn]] void FailOther(const std::string& detail) { Fail(FailureKind::kOther, detail); }

// An OS call that failed; errno still holds its reason.
[[noreturn]] void FailOs(const char* what, const std::string& path) {
  FailOther(std::string(what) + " " + path + ": " + std::strerror(errno));
}

// Counts one file operation; throws instead when it is the one the seam is armed for.
void CountOperation(const char* what, const std::string& path) {
  ++operation_count;
  if (fault_at != 0 && operation_count == fault_at) {
    Fail(fault_kind, std::string("injected failure: ") + what + " " + path);
  }
}

// Closes `fd` as a counted operation. The descriptor is released even when the
// operation fails, and `fd` is -1 afterwards either way.
void CloseCounted(int& fd, const std::string& path) {
  int closing = fd;
  fd = -1;
  try {
    CountOperation("close", path);
  } catch (...) {
    ::close(closing);
    throw;
  }
  // On Linux the descriptor is gone even when close reports EINTR.
  if (::close(closing) != 0 && errno != EINTR) FailOs("cannot close", path);
}

// Closes for cleanup: not counted, never fails.
void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Hands all of `bytes` to the OS; every write(2) is one counted operation.
void WriteAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    CountOperation("write", path);
    ssize_t n;
    do {
      n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) FailOs("cannot write", path);
    if (n == 0) FailOther("cannot write " + path + ": nothing was written");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Writes what it can for cleanup: not counted, never fails.
void WriteQuietly(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// A host directory as a starting point: trailing slashes dropped, except for "/".
std::string StartDirectory(std::string dir) {
  if (dir.empty()) return ".";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// What resolution found at the end of a path.
struct Resolved {
  std::string host_path;
  bool exists = false;
  bool regular = false;
};

// The entry of `dir` that `name` names: the exact name when it exists, else the first
// entry in byte order that equals it without regard to ASCII letter case. Empty when
// there is none; kOther when `dir` is not an existing directory.
std::string FindEntry(const std::string& dir, const std::string& name,
                      const std::string& dos_path) {
  struct stat st;
  std::string exact = Join(dir, name);
  if (::stat(exact.c_str(), &st) == 0) return name;
  if (errno != ENOENT) FailOs("cannot look up", exact);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) {
    FailOther("directory " + dir + " of " + dos_path + " cannot be read: " + std::strerror(errno));
  }
  std::string found;
  bool any = false;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view candidate(entry->d_name);
    if (candidate == "." || candidate == "..") continue;
    if (SameIgnoringCase(candidate, name) && (!any || candidate < found)) {
      found = candidate;
      any = true;
    }
  }
  int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) {
    FailOther("directory " + dir + " of " + dos_path +
              " cannot be read: " + std::strerror(read_error));
  }
  return found;
}

// `reached`, when given, is left holding the host path of the component being looked up
// when resolution ended, so that a failure can still say where the path led.
Resolved Resolve(const std::string& working_dir, const DriveLookup& drives,
                 const std::string& dos_path, std::string* reached = nullptr) {
  if (dos_path.empty()) FailOther("empty file name");
  if (dos_path.find('\0') != std::string::npos) FailOther("file name holds a NUL byte");
  if (IsSeparator(dos_path.back())) FailOther("bad file name " + dos_path);

  std::string dir;
  std::string_view rest(dos_path);
  if (dos_path.size() >= 2 && IsAsciiLetter(dos_path[0]) && dos_path[1] == ':') {
    char letter = static_cast<char>(dos_path[0] & ~0x20);
    std::string folder = drives ? drives(letter) : std::string();
    if (folder.empty()) folder = "/";
    if (folder[0] != '/') folder = Join(StartDirectory(working_dir), folder);
    dir = StartDirectory(folder);
    rest.remove_prefix(2);
  } else if (IsSeparator(dos_path[0])) {
    dir = "/";
  } else {
    dir = StartDirectory(working_dir);
  }

  std::vector<std::string> components;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > start) components.emplace_back(rest.substr(start, end - start));
    start = end + 1;
  }
  if (components.empty()) FailOther("bad file name " + dos_path);

  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    bool last = i + 1 == components.size();
    if (component == "." || component == "..") {
      if (last) FailOther(dos_path + " names a directory, not a file");
      dir = Join(dir, component);
      continue;
    }
    if (reached != nullptr) *reached = Join(dir, component);
    std::string entry = FindEntry(dir, component, dos_path);
    if (entry.empty()) {
      if (!last) FailOther("directory " + Join(dir, component) + " of " + dos_path + " not found");
      return Resolved{Join(dir, component), false, false};
    }
    std::string host = Join(dir, entry);
    if (reached != nullptr) *reached = host;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) FailOs("cannot look up", host);
    if (!last) {
      if (!S_ISDIR(st.st_mode)) FailOther(host + " of " + dos_path + " is not a directory");
      dir = host;
      continue;
    }
    if (S_ISDIR(st.st_mode)) FailOther(host + " is a directory, not a file");
    return Resolved{host, true, S_ISREG(st.st_mode)};
  }
  FailOther("bad file name " + dos_path);  // not reached: the last component returns
}

// Fails when the existing file at `host_path` may not be written: a directory, or no
// write permission bit at all (checked from the bits, so it holds for root too).
// Returns whether the file exists and, through `mode`, its permission bits.
bool CheckWritable(const std::string& host_path, mode_t* mode) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    FailOs("cannot look up", host_path);
  }
  if (S_ISDIR(st.st_mode)) FailOther(host_path + " is a directory, not a file");
  if ((st.st_mode & 0222) == 0) FailOther(host_path + " is read-only");
  if (mode != nullptr) *mode = st.st_mode & 07777;
  return true;
}

}  // namespace

DriveLookup EnvironmentDrives() {
  return [](char letter) {
    std::string name = "QUORVANE_DRIVE_";
    name += letter;
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::string() : std::string(value);
  };
}

void InjectFileFault(long n, FailureKind kind) {
  fault_at = n;
  fault_kind = kind;
  operation_count = 0;
}

long FileOperationCount() { return operation_count; }

// ---- FileSystem ----

FileSystem::FileSystem(std::string working_dir, DriveLookup drives)
    : working_dir_(std::move(working_dir)), drives_(std::move(drives)) {}

FileSystem::~FileSystem() { CloseAll(); }

std::string FileSystem::ResolveExisting(const std::string& dos_path) {
  Resolved found = Resolve(working_dir_, drives_, dos_path);
  if (!found.exists) Fail(FailureKind::kMissingFile, found.host_path + " not found");
  return found.host_path;
}

std::string FileSystem::ResolveForWrite(const std::string& dos_path) {
  return Resolve(working_dir_, drives_, dos_path).host_path;
}

bool FileSystem::Exists(const std::string& dos_path) {
  Resolved found = Resolve(working_dir_, drives_, dos_path);
  return found.exists && found.regular;
}

PathFacts FileSystem::Inspect(const std::string& dos_path) {
  PathFacts facts;
  Resolved found;
  try {
    found = Resolve(working_dir_, drives_, dos_path, &facts.host_path);
  } catch (const RunFailure& failure) {
    struct stat st;
    const bool gone =
        !facts.host_path.empty() && ::stat(facts.host_path.c_str(), &st) != 0 && errno == ENOENT;
    facts.kind = gone ? PathFacts::Kind::kNoFolder : PathFacts::Kind::kUnresolved;
    facts.detail = failure.what();
    return facts;
  }
  facts.host_path = found.host_path;
  const size_t slash = found.host_path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : found.host_path.substr(0, slash + 1);
  facts.directory_writable = ::access(dir.c_str(), W_OK | X_OK) == 0;
  struct stat st;
  if (::stat(found.host_path.c_str(), &st) != 0) {
    facts.kind = PathFacts::Kind::kMissing;
    return facts;
  }
  facts.writable = (st.st_mode & 0222) != 0 && ::access(found.host_path.c_str(), W_OK) == 0;
  facts.size = static_cast<std::uint64_t>(st.st_size);
  if (S_ISREG(st.st_mode)) {
    facts.kind = PathFacts::Kind::kRegular;
  } else {
    facts.kind = PathFacts::Kind::kOther;
    facts.detail = S_ISFIFO(st.st_mode)   ? "a FIFO"
                   : S_ISCHR(st.st_mode)  ? "a character device"
                   : S_ISBLK(st.st_mode)  ? "a block device"
                   : S_ISSOCK(st.st_mode) ? "a socket"
                                          : "not a regular file";
  }
  return facts;
}

void FileSystem::CloseAll() {
  std::set<OpenHandle*> open = open_;
  for (OpenHandle* handle : open) handle->Abandon();
  open_.clear();
}

// ---- InputFile ----

InputFile::InputFile(FileSystem& fs, const std::string& dos_path)
    : fs_(fs), path_(fs.ResolveExisting(dos_path)) {
  CountOperation("open", path_);
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) FailOs("cannot open", path_);
  fs_.Register(this);
}

InputFile::~InputFile() { Abandon(); }

size_t InputFile::Read(char* buffer, size_t n) {
  if (fd_ < 0) FailOther("read of closed file " + path_);
  CountOperation("read", path_);
  if (read_limit_ - read_ < n) n = static_cast<size_t>(read_limit_ - read_);
  if (n == 0) return 0;
  ssize_t got;
  do {
    got = ::read(fd_, buffer, n);
  } while (got < 0 && errno == EINTR);
  if (got < 0) FailOs("cannot read", path_);
  read_ += static_cast<std::uint64_t>(got);
  return static_cast<size_t>(got);
}

void InputFile::StopAtCurrentEnd() { read_limit_ = Size(); }

size_t InputFile::ReadAt(std::uint64_t offset, char* buffer, size_t n) {
  if (fd_ < 0) FailOther("read of closed file " + path_);
  CountOperation("read", path_);
  // One counted operation per call; the loop only fills what a short read left out.
  size_t total = 0;
  while (total < n) {
    ssize_t got = ::pread(fd_, buffer + total, n - total, static_cast<off_t>(offset + total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailOs("cannot read", path_);
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return total;
}

std::uint64_t InputFile::Size() {
  if (fd_ < 0) FailOther("size of closed file " + path_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) FailOs("cannot look up", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

void InputFile::Close() {
  if (fd_ < 0) return;
  fs_.Unregister(this);
  CloseCounted(fd_, path_);
}

void InputFile::Abandon() {
  if (fd_ < 0) return;
  fs_.Unregister(this);
  CloseQuietly(fd_);
}

// ---- ReplacementFile ----

ReplacementFile::ReplacementFile(FileSystem& fs, const std::string& dos_path)
    : fs_(fs), target_(fs.ResolveForWrite(dos_path)) {
  mode_t mode = 0;
  bool exists = CheckWritable(target_, &mode);
  temp_ = target_ + "." + std::to_string(::getpid()) + ".tmp";
  // A temporary of this name can only be left from a killed run that had our pid.
  ::unlink(temp_.c_str());
  CountOperation("open", temp_);
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) FailOs("cannot create", temp_);
  // The new file keeps the permissions of the one it replaces; where the file system
  // cannot set them, the content still goes through.
  if (exists) (void)::fchmod(fd_, mode);
  fs_.Register(this);
}

ReplacementFile::~ReplacementFile() { Abandon(); }

void ReplacementFile::Write(std::string_view bytes) {
  if (fd_ < 0) FailOther("write to closed replacement of " + target_);
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBuffer) Flush();
}

void ReplacementFile::Flush() {
  std::string pending;
  pending.swap(buffer_);
  WriteAll(fd_, pending, temp_);
}

void ReplacementFile::Commit() {
  if (fd_ < 0) FailOther("commit of closed replacement of " + target_);
  try {
    Flush();
    CountOperation("flush", temp_);
    if (::fsync(fd_) != 0) FailOs("cannot flush", temp_);
    CloseCounted(fd_, temp_);
    CountOperation("rename", target_);
    if (::rename(temp_.c_str(), target_.c_str()) != 0) FailOs("cannot rename into", target_);
  } catch (...) {
    CloseQuietly(fd_);
    ::unlink(temp_.c_str());
    fs_.Unregister(this);
    throw;
  }
  fs_.Unregister(this);
}

void ReplacementFile::Abandon() {
  if (fd_ < 0) return;
  fs_.Unregister(this);
  CloseQuietly(fd_);
  buffer_.clear();
  ::unlink(temp_.c_str());
}

// ---- AppendFile ----

AppendFile::AppendFile(FileSystem& fs, const std::string& dos_path)
    : fs_(fs), path_(fs.ResolveForWrite(dos_path)) {
  CheckWritable(path_, nullptr);
  CountOperation("open", path_);
  // O_APPEND: once the file is cut at its Ctrl-Z, its end is the write position, and
  // the lock keeps it there until the file is closed.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd_ < 0) FailOs("cannot open", path_);
  try {
    int locked;
    do {
      locked = ::flock(fd_, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) FailOs("cannot lock", path_);

    struct stat st;
    if (::fstat(fd_, &st) != 0) FailOs("cannot look up", path_);
    std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    size_t tail = size < kAppendTail ? static_cast<size_t>(size) : kAppendTail;
    if (tail > 0) {
      char bytes[kAppendTail];
      std::uint64_t tail_start = size - tail;
      CountOperation("read", path_);
      ssize_t got;
      do {
        got = ::pread(fd_, bytes, tail, static_cast<off_t>(tail_start));
      } while (got < 0 && errno == EINTR);
      if (got < 0) FailOs("cannot read", path_);
      if (const void* sub = std::memchr(bytes, kCtrlZ, static_cast<size_t>(got))) {
        std::uint64_t cut =
            tail_start + static_cast<std::uint64_t>(static_cast<const char*>(sub) - bytes);
        if (::ftruncate(fd_, static_cast<off_t>(cut)) != 0) FailOs("cannot cut", path_);
      }
    }
  } catch (...) {
    CloseQuietly(fd_);
    throw;
  }
  fs_.Register(this);
}

AppendFile::~AppendFile() { Abandon(); }

void AppendFile::Write(std::string_view bytes) {
  if (fd_ < 0) FailOther("write to closed file " + path_);
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBuffer) Flush();
}

// Bytes that fail to be written are dropped, so an abandoned file does not retry them.
void AppendFile::Flush() {
  std::string pending;
  pending.swap(buffer_);
  WriteAll(fd_, pending, path_);
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  fs_.Unregister(this);
  try {
    Flush();
  } catch (...) {
    CloseQuietly(fd_);
    throw;
  }
  CloseCounted(fd_, path_);
}

// What was written before the failure stays written: the buffered bytes go out as
// well as they can, then the file is closed and its lock released.
void AppendFile::Abandon() {
  if (fd_ < 0) return;
  fs_.Unregister(this);
  WriteQuietly(fd_, buffer_);
  buffer_.clear();
  CloseQuietly(fd_);
}

// ---- LockFile ----

std::unique_ptr<LockFile> LockFile::Acquire(FileSystem& fs, const std::string& dos_path,
                                            std::chrono::milliseconds wait) {
  std::string path = fs.ResolveForWrite(dos_path);
  CountOperation("open", path);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) FailOs("cannot open lock file", path);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return std::unique_ptr<LockFile>(new LockFile(fd));
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      int error = errno;
      ::close(fd);
      errno = error;
      FailOs("cannot lock", path);
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      ::close(fd);
      return nullptr;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        deadline - now, std::chrono::milliseconds(10)));
  }
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace quorvane
