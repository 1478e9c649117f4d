// The file half of the operating-system seam in DOS itself (QUORVANE.EXE), through INT 21h.
//
// Host paths are the resolver's texts with "/" between the components ("C:/BBS/LOGS",
// "./SCREENS/LASTTEN.BBS"); every call hands DOS the same path with "\" in their place.
// Names are DOS's 8.3 names: a component longer than that, or with a character DOS does
// not allow in a name, is a bad name (DOS would cut it short without a word and reach
// another file). Letter case is DOS's own affair: a search gives the entry's name as it
// stands in the directory. Drives are DOS's drives. Files are opened in binary (DOS's
// handles have no text mode), denying nothing to the other nodes, and not inherited by
// child programs. DOS's offsets and sizes are 32-bit; one read or write moves at most
// kLargestTransfer bytes, since DOS takes a count below 64 KiB.
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/interrupts_dos.h"
#include "platform/os.h"

namespace quorvane::os {
namespace {

constexpr size_t kLargestTransfer = 0xFE00;
constexpr std::uint16_t kFindAttributes = 0x16;  // hidden, system and directories too
constexpr std::uint16_t kReadOnly = 0x01;
constexpr std::uint16_t kDirectory = 0x10;
constexpr std::uint16_t kDevice = 0x80;  // IOCTL 4400h: the handle is a device

// DOS's errors that mean nothing is there.
constexpr std::uint16_t kFileNotFound = 2;
constexpr std::uint16_t kPathNotFound = 3;
constexpr std::uint16_t kNoMoreFiles = 18;
constexpr std::uint16_t kInvalidFunction = 1;
constexpr std::uint16_t kLockViolation = 0x21;

// The lock byte of a locked file, far past any data a file of the program holds.
constexpr std::uint32_t kLockByte = 0x7FFFFFFE;

struct Call {
  QvRegisters r{};
  bool failed() const { return (r.flags & kQvCarry) != 0; }
  std::uint16_t error() const { return static_cast<std::uint16_t>(r.eax & 0xFFFF); }
  std::uint16_t ax() const { return static_cast<std::uint16_t>(r.eax & 0xFFFF); }
};

Call Dos(std::uint16_t ax, QvRegisters r = {}) {
  r.eax = ax;
  qv_real_interrupt(0x21, &r);
  return Call{r};
}

// Whether DOS can reach `n` bytes at `p`: they lie in conventional memory (the image and
// its heap there), not in the extended memory of the heap's second part.
bool Reachable(const void* p, size_t n) {
  const std::uint32_t linear = qv_image_base + static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
  return linear + n <= 0xA0000u;
}

// Where a read or write of memory that DOS cannot reach goes through, a piece at a time;
// always written before it is read, so not zeroed at start (dos/runtime/quorvane.ld).
constexpr size_t kBounceSize = 0x8000;
[[gnu::section(".noinit.bounce")]] char bounce[kBounceSize];

void Point(QvRegisters& r, const void* p) {
  r.ds = QvSegmentOf(p);
  r.edx = QvOffsetOf(p);
}

std::string ErrorText(std::uint16_t error) {
  const char* text;
  switch (error) {
    case 2: text = "file not found"; break;
    case 3: text = "path not found"; break;
    case 4: text = "too many open files"; break;
    case 5: text = "access denied"; break;
    case 6: text = "invalid handle"; break;
    case 15: text = "invalid drive"; break;
    case 16: text = "the current directory cannot be removed"; break;
    case 19: text = "disk write-protected"; break;
    case 21: text = "drive not ready"; break;
    case 29: text = "write fault"; break;
    case 30: text = "read fault"; break;
    case 32: text = "sharing violation"; break;
    case 33: text = "lock violation"; break;
    case 39: text = "disk full"; break;
    case 80: text = "file exists"; break;
    case 83: text = "the disk or drive failed"; break;  // a critical error, answered "fail"
    default: text = "DOS error"; break;
  }
  return std::string(text) + " (error " + std::to_string(error) + ")";
}

[[noreturn]] void FailDos(const char* what, const std::string& path, std::uint16_t error) {
  Fail(FailureKind::kOther, std::string(what) + " " + path + ": " + ErrorText(error));
}

// A path as DOS takes it: NUL-terminated, "\" between components. Fails for a path too
// long for DOS.
struct DosName {
  char text[128];
};

bool ToDos(const char* path, DosName& name) {
  size_t n = 0;
  for (; path[n] != 0; ++n) {
    if (n + 1 >= sizeof name.text) return false;
    name.text[n] = path[n] == '/' ? '\\' : path[n];
  }
  name.text[n] = 0;
  return true;
}

DosName NameOf(const std::string& path) {
  DosName name;
  if (path.find('\0') != std::string::npos || !ToDos(path.c_str(), name)) {
    Fail(FailureKind::kOther, "bad path " + path + ": too long for DOS");
  }
  return name;
}

// A name of one component: 1-8 characters, then optionally "." and 1-3 more, none of
// them a control byte, a space or one of the characters DOS reserves.
bool IsShortName(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  for (char c : name.substr(0, dot)) {
    if (static_cast<unsigned char>(c) <= 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c)) return false;
  }
  for (char c : extension) {
    if (static_cast<unsigned char>(c) <= 0x20 || std::strchr("\"*+,./:;<=>?[\\]|", c)) return false;
  }
  return true;
}

// DOS's devices answer to these names in every directory, with any extension.
bool IsDeviceName(std::string_view name) {
  const std::string base = UpperCase(name.substr(0, name.find('.')));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1",
                             "LPT2", "LPT3", "CLOCK$"}) {
    if (base == device) return true;
  }
  return false;
}

std::string_view LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// A path that names a drive's root or the current drive's ("C:/", "/", "C:").
bool IsRoot(const std::string& path) {
  if (path == "/" || path == "\\") return true;
  return path.size() >= 2 && path.size() <= 3 && DriveLetterOf(path) != 0 &&
         (path.size() == 2 || path[2] == '/' || path[2] == '\\');
}

// DOS's disk transfer area for the searches, as DOS fills it.
struct [[gnu::packed]] FoundEntry {
  char reserved[21];
  std::uint8_t attributes;
  std::uint16_t time;
  std::uint16_t date;
  std::uint32_t size;
  char name[13];
};
static_assert(sizeof(FoundEntry) == 43);

FoundEntry found_entry;

// The first entry that `pattern` matches, into found_entry; the DOS error, 0 when found.
std::uint16_t FindFirst(const DosName& pattern) {
  QvRegisters r{};
  Point(r, &found_entry);
  Dos(0x1A00, r);  // the transfer area
  r = QvRegisters{};
  r.ecx = kFindAttributes;
  Point(r, pattern.text);
  const Call call = Dos(0x4E00, r);
  return call.failed() ? call.error() : 0;
}

std::uint16_t FindNext() {
  QvRegisters r{};
  Point(r, &found_entry);
  Dos(0x1A00, r);
  const Call call = Dos(0x4F00);
  return call.failed() ? call.error() : 0;
}

ClockReading ReadingOf(std::uint16_t date, std::uint16_t time) {
  ClockReading reading;
  reading.year = 1980 + (date >> 9);
  reading.month = (date >> 5) & 15;
  reading.day = date & 31;
  reading.hour = time >> 11;
  reading.minute = (time >> 5) & 63;
  reading.second = (time & 31) * 2;
  if (reading.second > 59) reading.second = 59;
  return reading;
}

// What this program does with each of its open handles beyond reading and writing: an
// appended file has every write put at its end, a locked one is unlocked before the close.
struct OpenFile {
  std::uint16_t handle;
  bool append;
  bool locked;
};
std::vector<OpenFile> open_files;

OpenFile* Find(std::uint16_t handle) {
  for (OpenFile& file : open_files) {
    if (file.handle == handle) return &file;
  }
  return nullptr;
}

std::uint16_t Native(FileHandle file) { return static_cast<std::uint16_t>(file.native); }

FileHandle Opened(std::uint16_t handle, bool append) {
  open_files.push_back(OpenFile{handle, append, false});
  return FileHandle{static_cast<std::intptr_t>(handle)};
}

// The registers of INT 21h 5Ch (lock 00h, unlock 01h) for the one byte every lock is on.
QvRegisters LockRegion(std::uint16_t handle) {
  QvRegisters r{};
  r.ebx = handle;
  r.ecx = kLockByte >> 16;
  r.edx = kLockByte & 0xFFFF;
  r.esi = 0;
  r.edi = 1;
  return r;
}

bool CloseHandle(std::uint16_t handle) {
  if (OpenFile* file = Find(handle); file != nullptr && file->locked) {
    Dos(0x5C01, LockRegion(handle));
  }
  for (size_t i = 0; i < open_files.size(); ++i) {
    if (open_files[i].handle == handle) {
      open_files.erase(open_files.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  QvRegisters r{};
  r.ebx = handle;
  return !Dos(0x3E00, r).failed();
}

// A handle that DOS opened: kept only when it is a file on disk. A device (CON, NUL,
// COM1, ...) would make a read or write wait for a party that may never come.
std::uint16_t KeepRegular(std::uint16_t handle, const std::string& path) {
  // Closed again when it is refused.
  OwnedHandle file(FileHandle{handle});
  QvRegisters r{};
  r.ebx = handle;
  const Call info = Dos(0x4400, r);
  if (!info.failed() && (info.r.edx & kDevice) != 0) {
    Fail(FailureKind::kOther, path + " is not a regular file");
  }
  return Native(file.Release());
}

// Opens an existing file; the DOS error when it cannot be opened, 0 when it is.
std::uint16_t OpenExisting(const std::string& path, std::uint8_t access, std::uint16_t* handle) {
  if (IsDeviceName(LastComponent(path))) Fail(FailureKind::kOther, path + " is not a regular file");
  const DosName name = NameOf(path);
  QvRegisters r{};
  Point(r, name.text);
  // Not inherited (bit 7), denying nothing (sharing mode 4).
  const Call call = Dos(static_cast<std::uint16_t>(0x3D00 | 0x80 | 0x40 | access), r);
  if (call.failed()) return call.error();
  *handle = KeepRegular(call.ax(), path);
  return 0;
}

bool Seek(std::uint16_t handle, std::uint8_t from, std::uint32_t offset, std::uint32_t* at) {
  QvRegisters r{};
  r.ebx = handle;
  r.ecx = offset >> 16;
  r.edx = offset & 0xFFFF;
  const Call call = Dos(static_cast<std::uint16_t>(0x4200 | from), r);
  if (call.failed()) return false;
  if (at != nullptr) *at = ((call.r.edx & 0xFFFF) << 16) | (call.r.eax & 0xFFFF);
  return true;
}

// One write of up to kLargestTransfer bytes (never none: a write of 0 bytes cuts the
// file), at the end for an appended file; the count written, or -1.
long WriteOnce(std::uint16_t handle, std::string_view bytes) {
  if (OpenFile* file = Find(handle); file != nullptr && file->append) {
    if (!Seek(handle, 2, 0, nullptr)) return -1;
  }
  QvRegisters r{};
  r.ebx = handle;
  size_t n = bytes.size() < kLargestTransfer ? bytes.size() : kLargestTransfer;
  if (Reachable(bytes.data(), n)) {
    Point(r, bytes.data());
  } else {
    if (n > kBounceSize) n = kBounceSize;
    std::memcpy(bounce, bytes.data(), n);
    Point(r, bounce);
  }
  r.ecx = static_cast<std::uint32_t>(n);
  const Call call = Dos(0x4000, r);
  if (call.failed()) return -1;
  return call.ax();
}

bool LockOnce(std::uint16_t handle, bool* taken, std::uint16_t* error) {
  const Call call = Dos(0x5C00, LockRegion(handle));
  *taken = false;
  if (!call.failed()) {
    if (OpenFile* file = Find(handle)) file->locked = true;
    *taken = true;
    return true;
  }
  *error = call.error();
  // Without SHARE, DOS locks nothing: one program runs at a time on this machine, so there
  // is nobody here to keep out.
  if (call.error() == kInvalidFunction) {
    *taken = true;
    return true;
  }
  return call.error() == kLockViolation;  // held by another: a known answer
}

}  // namespace

FileInfo Inspect(const std::string& path) {
  FileInfo info;
  if (IsRoot(path)) {
    info.kind = FileKind::kDirectory;
    info.writable = true;
    return info;
  }
  const std::string_view last = LastComponent(path);
  if (IsDeviceName(last)) {
    info.kind = FileKind::kOther;
    info.other_kind = "a device";
    return info;
  }
  if (last == "." || last == "..") {
    QvRegisters r{};
    const DosName name = NameOf(path);
    Point(r, name.text);
    const Call call = Dos(0x4300, r);
    if (call.failed()) return info;
    info.kind = (call.r.ecx & kDirectory) != 0 ? FileKind::kDirectory : FileKind::kRegular;
    info.writable = true;
    return info;
  }
  const std::uint16_t error = FindFirst(NameOf(path));
  if (error == kFileNotFound || error == kPathNotFound || error == kNoMoreFiles) return info;
  if (error != 0) FailDos("cannot look up", path, error);
  info.kind = (found_entry.attributes & kDirectory) != 0 ? FileKind::kDirectory : FileKind::kRegular;
  info.writable = (found_entry.attributes & kReadOnly) == 0;
  info.permissions = found_entry.attributes & 0x26;  // hidden, system, archive
  info.size = found_entry.size;
  info.other_kind = "not a regular file";
  return info;
}

// DOS grants every write that the read-only attribute does not refuse (a network drive
// may still refuse one; the write then fails and says so).
// A folder may be named with its separator at the end ("C:/BBS/SCREENS/"), which DOS's
// search does not take.
bool MayWrite(const std::string& path) {
  std::string target = path;
  if (target.size() > 1 && (target.back() == '/' || target.back() == '\\') && !IsRoot(target)) {
    target.pop_back();
  }
  try {
    const FileInfo info = Inspect(target);
    return info.kind == FileKind::kDirectory || (info.kind == FileKind::kRegular && info.writable);
  } catch (const RunFailure&) {
    return false;
  }
}

std::string FindEntry(const std::string& dir, const std::string& name) {
  if (name == "." || name == "..") return name;
  if (!IsShortName(name)) {
    Fail(FailureKind::kOther, "bad file name " + name + " in " + dir + ": not a DOS name (8.3)");
  }
  if (IsDeviceName(name)) return name;
  const std::string full =
      dir.empty() || dir.back() == '/' || dir.back() == ':' ? dir + name : dir + "/" + name;
  const std::uint16_t error = FindFirst(NameOf(full));
  if (error == kFileNotFound || error == kNoMoreFiles) return std::string();
  if (error == kPathNotFound) return std::string();
  if (error != 0) FailDos("cannot read directory", dir, error);
  return found_entry.name;
}

std::string DriveRoot(char letter) { return std::string(1, letter) + ":/"; }

bool DrivesAreNative() { return true; }

bool HasDriveFolders() { return false; }

// The root of the current drive.
std::string RootDirectory() { return "/"; }

bool HasUncShares() { return false; }

std::string UncShareRoot(const std::string&, const std::string&) { return std::string(); }

bool IsAbsolute(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return DriveLetterOf(path) != 0;
}

FileHandle OpenForReading(const std::string& path) {
  std::uint16_t handle = 0;
  if (const std::uint16_t error = OpenExisting(path, 0, &handle); error != 0) {
    FailDos("cannot open", path, error);
  }
  return Opened(handle, false);
}

FileHandle CreateNew(const std::string& path) {
  if (IsDeviceName(LastComponent(path))) Fail(FailureKind::kOther, path + " is not a regular file");
  const DosName name = NameOf(path);
  QvRegisters r{};
  Point(r, name.text);
  r.ecx = 0;
  const Call call = Dos(0x5B00, r);
  if (call.failed()) FailDos("cannot create", path, call.error());
  return Opened(KeepRegular(call.ax(), path), false);
}

FileHandle OpenForAppending(const std::string& path, bool* created) {
  std::uint16_t handle = 0;
  std::uint16_t error = OpenExisting(path, 2, &handle);
  *created = false;
  if (error == kFileNotFound) {
    const DosName name = NameOf(path);
    QvRegisters r{};
    Point(r, name.text);
    const Call call = Dos(0x5B00, r);
    if (!call.failed()) {
      *created = true;
      return Opened(KeepRegular(call.ax(), path), true);
    }
    // Made by another node in the meantime: opened as it is.
    error = call.error() == 80 ? OpenExisting(path, 2, &handle) : call.error();
  }
  if (error != 0) FailDos("cannot open", path, error);
  return Opened(handle, true);
}

size_t Read(FileHandle file, char* buffer, size_t n, const std::string& path) {
  QvRegisters r{};
  r.ebx = Native(file);
  if (n > kLargestTransfer) n = kLargestTransfer;
  const bool direct = Reachable(buffer, n);
  if (!direct && n > kBounceSize) n = kBounceSize;
  r.ecx = static_cast<std::uint32_t>(n);
  Point(r, direct ? buffer : bounce);
  const Call call = Dos(0x3F00, r);
  if (call.failed()) FailDos("cannot read", path, call.error());
  if (!direct) std::memcpy(buffer, bounce, call.ax());
  return call.ax();
}

size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, size_t n,
              const std::string& path) {
  const std::uint16_t handle = Native(file);
  std::uint32_t position = 0;
  if (!Seek(handle, 1, 0, &position)) Fail(FailureKind::kOther, "cannot look up " + path);
  if (offset > 0xFFFFFFFFu) return 0;
  size_t total = 0;
  if (Seek(handle, 0, static_cast<std::uint32_t>(offset), nullptr)) {
    while (total < n) {
      const size_t got = Read(file, buffer + total, n - total, path);
      if (got == 0) break;
      total += got;
    }
  }
  if (!Seek(handle, 0, position, nullptr)) Fail(FailureKind::kOther, "cannot look up " + path);
  return total;
}

void WriteAll(FileHandle file, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    const long n = WriteOnce(Native(file), bytes);
    if (n < 0) Fail(FailureKind::kOther, "cannot write " + path);
    if (n == 0) Fail(FailureKind::kOther, "cannot write " + path + ": disk full");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool WriteQuietly(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    const long n = WriteOnce(Native(file), bytes);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::uint64_t Size(FileHandle file, const std::string& path) {
  const std::uint16_t handle = Native(file);
  std::uint32_t position = 0;
  std::uint32_t end = 0;
  if (!Seek(handle, 1, 0, &position) || !Seek(handle, 2, 0, &end) ||
      !Seek(handle, 0, position, nullptr)) {
    Fail(FailureKind::kOther, "cannot look up " + path);
  }
  return end;
}

// A write of no bytes at the position cuts the file there.
void Truncate(FileHandle file, std::uint64_t size, const std::string& path) {
  if (size > 0xFFFFFFFFu || !Seek(Native(file), 0, static_cast<std::uint32_t>(size), nullptr)) {
    Fail(FailureKind::kOther, "cannot cut " + path);
  }
  QvRegisters r{};
  r.ebx = Native(file);
  r.ecx = 0;
  Point(r, &r);
  const Call call = Dos(0x4000, r);
  if (call.failed()) FailDos("cannot cut", path, call.error());
}

// INT 21h 68h commits the file's buffers and its directory entry (DOS 3.3 and later);
// where DOS lacks it, closing a duplicate of the handle does the same.
void Sync(FileHandle file, const std::string& path) {
  QvRegisters r{};
  r.ebx = Native(file);
  Call call = Dos(0x6800, r);
  if (!call.failed()) return;
  if (call.error() != kInvalidFunction) FailDos("cannot sync", path, call.error());
  r = QvRegisters{};
  r.ebx = Native(file);
  call = Dos(0x4500, r);
  if (call.failed()) FailDos("cannot sync", path, call.error());
  r = QvRegisters{};
  r.ebx = call.ax();
  call = Dos(0x3E00, r);
  if (call.failed()) FailDos("cannot sync", path, call.error());
}

// A new file has DOS's attributes for new files (the archive bit), which a replacement
// takes over: the hidden and system bits of the file it replaces are not carried across.
void CopyPermissionsQuietly(FileHandle, const FileInfo&) {}

// DOS writes a directory's entries with its buffers: a disk reset (INT 21h 0Dh) writes
// out every buffer that holds changes.
void SyncDirectory(const std::string&) { Dos(0x0D00); }

void Lock(FileHandle file, const std::string& path) {
  for (;;) {
    bool taken = false;
    std::uint16_t error = 0;
    if (!LockOnce(Native(file), &taken, &error)) FailDos("cannot lock", path, error);
    if (taken) return;
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

bool TryLock(FileHandle file, const std::string& path) {
  bool taken = false;
  std::uint16_t error = 0;
  if (!LockOnce(Native(file), &taken, &error)) FailDos("cannot lock", path, error);
  return taken;
}

void Close(FileHandle& file, const std::string& path) {
  const std::uint16_t handle = Native(file);
  file = FileHandle{};
  if (!CloseHandle(handle)) Fail(FailureKind::kOther, "cannot close " + path);
}

void CloseQuietly(FileHandle& file) {
  if (file.is_open()) (void)CloseHandle(Native(file));
  file = FileHandle{};
}

// DOS's rename refuses an existing target: the old file goes first, then the new one takes
// its name. Between the two steps the target is missing; the run's record of a cut-off
// run tells the next run what to finish.
void RenameReplacing(const std::string& from, const std::string& to) {
  const DosName old_name = NameOf(from);
  const DosName new_name = NameOf(to);
  QvRegisters r{};
  Point(r, new_name.text);
  const Call removed = Dos(0x4100, r);
  if (removed.failed() && removed.error() != kFileNotFound) {
    FailDos("cannot replace", to, removed.error());
  }
  r = QvRegisters{};
  Point(r, old_name.text);
  r.es = QvSegmentOf(new_name.text);
  r.edi = QvOffsetOf(new_name.text);
  const Call renamed = Dos(0x5600, r);
  if (renamed.failed()) FailDos("cannot rename into", to, renamed.error());
}

bool RemoveQuietly(const char* path) {
  DosName name;
  if (!ToDos(path, name)) return false;
  QvRegisters r{};
  Point(r, name.text);
  return !Dos(0x4100, r).failed();
}

// The segment of the program's PSP: what sets a program apart while it runs.
long ProcessId() { return qv_psp_segment; }

bool ShortNamesOnly() { return true; }

// ---- host folders ----

std::vector<DirectoryEntry> ListDirectory(const std::string& dir) {
  const std::string pattern =
      dir.empty() || dir.back() == '/' || dir.back() == ':' ? dir + "*.*" : dir + "/*.*";
  std::vector<DirectoryEntry> entries;
  std::uint16_t error = FindFirst(NameOf(pattern));
  if (error == kFileNotFound || error == kNoMoreFiles) return entries;  // empty
  while (error == 0) {
    const std::string name = found_entry.name;
    if (name != "." && name != "..") {
      DirectoryEntry entry;
      entry.kind =
          (found_entry.attributes & kDirectory) != 0 ? FileKind::kDirectory : FileKind::kRegular;
      entry.name = name;
      entries.push_back(std::move(entry));
    }
    error = FindNext();
  }
  if (error != kNoMoreFiles) FailDos("cannot read directory", dir, error);
  return entries;
}

// DOS keeps the date and time of a file's last change in its directory entry, local, to
// two seconds. A root has none: it reads as DOS's first day.
ClockReading ModifiedTime(const std::string& path) {
  if (IsRoot(path)) return ReadingOf(0x21, 0);
  const std::uint16_t error = FindFirst(NameOf(path));
  if (error != 0) FailDos("cannot look up", path, error);
  return ReadingOf(found_entry.date, found_entry.time);
}

bool MakeDirectory(const std::string& path) {
  const DosName name = NameOf(path);
  QvRegisters r{};
  Point(r, name.text);
  const Call call = Dos(0x3900, r);
  if (!call.failed()) return true;
  if (Inspect(path).kind != FileKind::kMissing) return false;
  FailDos("cannot make directory", path, call.error());
}

// From the current directory of the path's drive (or of the current drive), "." and ".."
// folded: "C:/BBS/LOGS", a root as "C:/".
std::string AbsolutePath(const std::string& path) {
  char drive = DriveLetterOf(path);
  std::string_view rest(path);
  if (drive != 0) {
    rest.remove_prefix(2);
  } else {
    drive = static_cast<char>('A' + (Dos(0x1900).r.eax & 0xFF));
  }
  std::vector<std::string> parts;
  auto add = [&parts](std::string_view text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find_first_of("/\\", start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.emplace_back(part);
      }
      start = end + 1;
    }
  };
  if (rest.empty() || (rest[0] != '/' && rest[0] != '\\')) {
    char current[64] = {};
    QvRegisters r{};
    r.edx = static_cast<std::uint32_t>(drive - 'A' + 1);
    r.ds = QvSegmentOf(current);
    r.esi = QvOffsetOf(current);
    const Call call = Dos(0x4700, r);
    if (call.failed()) FailDos("cannot make absolute", path, call.error());
    add(current);
  }
  add(rest);
  std::string out(1, drive);
  out += ":/";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  return out;
}

// DOS's own full name of what is there (INT 21h 60h), when something is there.
std::string RealPath(const std::string& path) {
  try {
    if (Inspect(path).kind == FileKind::kMissing) return std::string();
    const DosName name = NameOf(path);
    char full[128] = {};
    QvRegisters r{};
    r.ds = QvSegmentOf(name.text);
    r.esi = QvOffsetOf(name.text);
    r.es = QvSegmentOf(full);
    r.edi = QvOffsetOf(full);
    if (Dos(0x6000, r).failed()) return std::string();
    std::string text = full;
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
    return text;
  } catch (const RunFailure&) {
    return std::string();
  }
}

}  // namespace quorvane::os
