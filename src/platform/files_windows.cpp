// The file half of the operating-system seam on Windows, on the wide-character API.
//
// Host paths are the resolver's texts: CP437 bytes (as the configuration holds them) with
// "/" or "\" between the components; every call turns them into UTF-16 from code page
// 437. Files are opened in binary (no text mode exists at this level: CR LF and Ctrl-Z
// pass untouched), shared for reading, writing and deleting with the other nodes, and not
// inherited by child processes. Sizes and offsets are 64-bit throughout.
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_path.h"
#include "platform/failure.h"
#include "platform/os.h"
#include "platform/time_windows.h"
#include "platform/wide_windows.h"

namespace quorvane::os {
namespace {

constexpr UINT kNameCodePage = 437;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The byte every lock is taken on: far past any data a file of the program can hold, so
// that the lock (which Windows enforces on the bytes it covers) stays advisory: no read or
// write of a locked file's data is ever refused because of it.
constexpr std::uint64_t kLockByte = 0x7FFFFFFFFFFFFFFEull;

// A replacement whose target another process holds open is tried again for this long.
constexpr auto kRenameRetry = std::chrono::seconds(10);
constexpr auto kRenamePause = std::chrono::milliseconds(50);

// The largest piece one ReadFile or WriteFile is given.
constexpr size_t kLargestTransfer = 1u << 30;

std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message;
  for (DWORD i = 0; i < n; ++i) {
    // The system's words are for a message only; anything past ASCII is shown as "?".
    wchar_t c = text[i];
    if (c == L'\r' || c == L'\n') continue;
    message += c < 0x80 ? static_cast<char>(c) : '?';
  }
  if (text != nullptr) LocalFree(text);
  return message + " (error " + std::to_string(error) + ")";
}

// A call that failed; GetLastError() still holds its reason.
[[noreturn]] void FailOs(const char* what, const std::string& path, DWORD error = GetLastError()) {
  Fail(FailureKind::kOther, std::string(what) + " " + path + ": " + SystemMessage(error));
}

// A name from the file system in CP437; empty when it has characters CP437 lacks.
std::string Narrow(const wchar_t* name) {
  BOOL lossy = FALSE;
  int n = WideCharToMultiByte(kNameCodePage, 0, name, -1, nullptr, 0, nullptr, &lossy);
  if (n <= 1 || lossy) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(kNameCodePage, 0, name, -1, narrow.data(), n, nullptr, &lossy);
  narrow.pop_back();  // the terminating NUL
  return lossy ? std::string() : narrow;
}

HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file.native); }

FileHandle Handle(HANDLE handle) { return FileHandle{reinterpret_cast<std::intptr_t>(handle)}; }

// What this process does with each of its open files beyond reading and writing: an
// appended file has every write put at its end (as O_APPEND does on POSIX), and a locked
// file is unlocked before it is closed.
struct OpenFile {
  HANDLE handle;
  bool append;
  bool locked;
};
std::vector<OpenFile> open_files;

OpenFile* Find(HANDLE handle) {
  for (OpenFile& file : open_files) {
    if (file.handle == handle) return &file;
  }
  return nullptr;
}

void Forget(HANDLE handle) {
  for (size_t i = 0; i < open_files.size(); ++i) {
    if (open_files[i].handle == handle) {
      open_files.erase(open_files.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(kLockByte);
  place.OffsetHigh = static_cast<DWORD>(kLockByte >> 32);
  return place;
}

// Releases the lock (Windows would release it some time after the close, not at once)
// and closes the handle. Returns whether the close went through.
bool Release(HANDLE handle) {
  if (OpenFile* file = Find(handle); file != nullptr && file->locked) {
    OVERLAPPED place = LockPlace();
    UnlockFileEx(handle, 0, 1, 0, &place);
  }
  Forget(handle);
  return CloseHandle(handle) != 0;
}

// Opens `path` and keeps it only if it is a file on disk: a device (CON, NUL, COM1 and
// the other reserved names, in any directory), a pipe or a directory would make a read or
// write wait for another party, or never end. Opening one of them does not wait.
HANDLE OpenRegular(const std::string& path, DWORD access, DWORD disposition) {
  HANDLE handle = CreateFileW(Wide(path).c_str(), access, kShareAll, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  DWORD error = GetLastError();  // ERROR_ALREADY_EXISTS tells an OPEN_ALWAYS what it did
  // Closed again when it is refused.
  OwnedHandle file(Handle(handle));
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    Fail(FailureKind::kOther, path + " is not a regular file");
  }
  SetLastError(error);
  return Native(file.Release());
}

// Characters no Windows file name may hold; ":" would name an NTFS stream of a file.
bool IsBadName(std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

std::uint64_t Position(HANDLE handle, const std::string& path) {
  LARGE_INTEGER zero{};
  LARGE_INTEGER at{};
  if (!SetFilePointerEx(handle, zero, &at, FILE_CURRENT)) FailOs("cannot look up", path);
  return static_cast<std::uint64_t>(at.QuadPart);
}

bool MoveTo(HANDLE handle, std::uint64_t offset, DWORD from = FILE_BEGIN) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handle, to, nullptr, from) != 0;
}

// One WriteFile of up to kLargestTransfer bytes, at the end for an appended file; the
// count written, or -1 on failure.
long long WriteOnce(HANDLE handle, std::string_view bytes) {
  if (OpenFile* file = Find(handle); file != nullptr && file->append) {
    if (!MoveTo(handle, 0, FILE_END)) return -1;
  }
  DWORD n = 0;
  const DWORD size = static_cast<DWORD>(std::min(bytes.size(), kLargestTransfer));
  if (!WriteFile(handle, bytes.data(), size, &n, nullptr)) return -1;
  return n;
}

}  // namespace

std::wstring Wide(std::string_view path) {
  std::wstring wide;
  if (path.empty()) return wide;
  int n =
      MultiByteToWideChar(kNameCodePage, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(kNameCodePage, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

FileInfo Inspect(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileInfo{};
    FailOs("cannot look up", path, error);
  }
  DWORD attributes = data.dwFileAttributes;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    // A link: what it leads to counts.
    HANDLE target = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return FileInfo{};
      FailOs("cannot look up", path, error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL known = GetFileInformationByHandle(target, &info);
    DWORD error = GetLastError();
    CloseHandle(target);
    if (!known) FailOs("cannot look up", path, error);
    attributes = info.dwFileAttributes;
  }
  FileInfo info;
  info.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory
              : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? FileKind::kOther
                                                           : FileKind::kRegular;
  // The DOS read-only attribute is the one "no write" there is.
  info.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  // What a replacement keeps of the file it replaces.
  info.permissions = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.other_kind = (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? "a device" : "not a regular file";
  return info;
}

// Asked of Windows itself: the file opened for writing, or the folder opened for adding a
// file, without changing either (the read-only attribute and the access rights count).
bool MayWrite(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const bool folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (!folder && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return false;
  HANDLE handle =
      CreateFileW(wide.c_str(), folder ? FILE_ADD_FILE : GENERIC_WRITE, kShareAll, nullptr,
                  OPEN_EXISTING, folder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  CloseHandle(handle);
  return true;
}

// The file system matches letter case itself; the search gives the entry's name as it
// stands on disk (for a short 8.3 name, the long one).
std::string FindEntry(const std::string& dir, const std::string& name) {
  if (IsBadName(name)) Fail(FailureKind::kOther, "bad file name " + name + " in " + dir);
  std::string full =
      dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir + name : dir + "/" + name;
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileExW(Wide(full).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return std::string();
    FailOs("cannot read directory", dir, error);
  }
  FindClose(search);
  std::string found = Narrow(data.cFileName);
  return found.empty() ? name : found;
}

std::string DriveRoot(char letter) { return std::string(1, letter) + ":/"; }

bool DrivesAreNative() { return true; }

bool HasDriveFolders() { return true; }

// The root of the working directory's drive.
std::string RootDirectory() { return "/"; }

bool HasUncShares() { return true; }

std::string UncShareRoot(const std::string& server, const std::string& share) {
  return "//" + server + "/" + share;
}

bool IsAbsolute(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  return DriveLetterOf(path) != 0;
}

FileHandle OpenForReading(const std::string& path) {
  HANDLE handle = OpenRegular(path, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) FailOs("cannot open", path);
  open_files.push_back(OpenFile{handle, false, false});
  return Handle(handle);
}

FileHandle CreateNew(const std::string& path) {
  HANDLE handle = OpenRegular(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (handle == INVALID_HANDLE_VALUE) FailOs("cannot create", path);
  open_files.push_back(OpenFile{handle, false, false});
  return Handle(handle);
}

FileHandle OpenForAppending(const std::string& path, bool* created) {
  HANDLE handle = OpenRegular(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (handle == INVALID_HANDLE_VALUE) FailOs("cannot open", path);
  *created = GetLastError() != ERROR_ALREADY_EXISTS;
  open_files.push_back(OpenFile{handle, true, false});
  return Handle(handle);
}

size_t Read(FileHandle file, char* buffer, size_t n, const std::string& path) {
  DWORD got = 0;
  if (!ReadFile(Native(file), buffer, static_cast<DWORD>(std::min(n, kLargestTransfer)), &got,
                nullptr)) {
    FailOs("cannot read", path);
  }
  return got;
}

// A positioned ReadFile moves a synchronous handle's file pointer, so it is put back.
size_t ReadAt(FileHandle file, std::uint64_t offset, char* buffer, size_t n,
              const std::string& path) {
  HANDLE handle = Native(file);
  const std::uint64_t position = Position(handle, path);
  size_t total = 0;
  DWORD error = ERROR_SUCCESS;
  while (total < n) {
    const std::uint64_t at = offset + total;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, buffer + total, static_cast<DWORD>(std::min(n - total, kLargestTransfer)),
                  &got, &place)) {
      if (GetLastError() != ERROR_HANDLE_EOF) error = GetLastError();
      break;
    }
    if (got == 0) break;
    total += got;
  }
  if (!MoveTo(handle, position)) FailOs("cannot look up", path);
  if (error != ERROR_SUCCESS) FailOs("cannot read", path, error);
  return total;
}

void WriteAll(FileHandle file, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    long long n = WriteOnce(Native(file), bytes);
    if (n < 0) FailOs("cannot write", path);
    if (n == 0) Fail(FailureKind::kOther, "cannot write " + path + ": nothing was written");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

bool WriteQuietly(FileHandle file, std::string_view bytes) {
  while (!bytes.empty()) {
    long long n = WriteOnce(Native(file), bytes);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::uint64_t Size(FileHandle file, const std::string& path) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Native(file), &size)) FailOs("cannot look up", path);
  return static_cast<std::uint64_t>(size.QuadPart);
}

// The file ends at `size` and its pointer stands there, where the next write goes.
void Truncate(FileHandle file, std::uint64_t size, const std::string& path) {
  if (!MoveTo(Native(file), size) || !SetEndOfFile(Native(file))) FailOs("cannot cut", path);
}

void Sync(FileHandle file, const std::string& path) {
  if (!FlushFileBuffers(Native(file))) FailOs("cannot sync", path);
}

void CopyPermissionsQuietly(FileHandle file, const FileInfo& like) {
  if (like.permissions == 0) return;
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(Native(file), FileBasicInfo, &basic, sizeof basic)) return;
  basic.FileAttributes = like.permissions;
  (void)SetFileInformationByHandle(Native(file), FileBasicInfo, &basic, sizeof basic);
}

// NTFS journals a file's directory entry with the file's other metadata, which the
// FlushFileBuffers of the file commits, and a replacement is moved into place with
// write-through: there is no directory handle to flush.
void SyncDirectory(const std::string&) {}

void Lock(FileHandle file, const std::string& path) {
  OVERLAPPED place = LockPlace();
  if (!LockFileEx(Native(file), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) {
    FailOs("cannot lock", path);
  }
  if (OpenFile* open = Find(Native(file))) open->locked = true;
}

bool TryLock(FileHandle file, const std::string& path) {
  OVERLAPPED place = LockPlace();
  if (!LockFileEx(Native(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                  &place)) {
    DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
    FailOs("cannot lock", path, error);
  }
  if (OpenFile* open = Find(Native(file))) open->locked = true;
  return true;
}

void Close(FileHandle& file, const std::string& path) {
  HANDLE handle = Native(file);
  file = FileHandle{};
  if (!Release(handle)) FailOs("cannot close", path);
}

void CloseQuietly(FileHandle& file) {
  if (file.is_open()) (void)Release(Native(file));
  file = FileHandle{};
}

// While another process holds the target open without sharing its deletion (an editor, a
// virus scanner, a node reading a bulletin), the move is refused; it is tried again for a
// while before it counts as a failure.
void RenameReplacing(const std::string& from, const std::string& to) {
  const std::wstring wide_from = Wide(from);
  const std::wstring wide_to = Wide(to);
  const auto give_up = std::chrono::steady_clock::now() + kRenameRetry;
  for (;;) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return;
    }
    DWORD error = GetLastError();
    bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                error == ERROR_LOCK_VIOLATION;
    if (!held || std::chrono::steady_clock::now() >= give_up) {
      FailOs("cannot rename into", to, error);
    }
    std::this_thread::sleep_for(kRenamePause);
  }
}

// No allocation: the name is turned into UTF-16 on the stack.
bool RemoveQuietly(const char* path) {
  wchar_t wide[MAX_PATH + 1];
  int n = MultiByteToWideChar(kNameCodePage, 0, path, -1, wide, MAX_PATH + 1);
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i) {
    if (wide[i] == L'/') wide[i] = L'\\';
  }
  return DeleteFileW(wide) != 0;
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

bool ShortNamesOnly() { return false; }

// ---- host folders ----

namespace {

// A path of the system's in CP437, with "/" between its components as the resolver writes
// them; empty when it has characters CP437 lacks.
std::string HostText(const wchar_t* path) {
  std::string text = Narrow(path);
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& dir) {
  const std::string pattern =
      dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir + "*" : dir + "/*";
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileExW(Wide(pattern).c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  std::vector<DirectoryEntry> entries;
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return entries;  // a drive's empty root
    FailOs("cannot read directory", dir, error);
  }
  do {
    std::string name = Narrow(data.cFileName);
    if (name.empty() || name == "." || name == "..") continue;
    DirectoryEntry entry;
    const DWORD attributes = data.dwFileAttributes;
    entry.link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (entry.link) {
      try {
        entry.kind = Inspect(dir + "/" + name).kind;
      } catch (const RunFailure&) {
        entry.kind = FileKind::kMissing;  // a link that leads nowhere that can be reached
      }
    } else {
      entry.kind = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory
                   : (attributes & FILE_ATTRIBUTE_DEVICE) != 0  ? FileKind::kOther
                                                                : FileKind::kRegular;
    }
    entry.name = std::move(name);
    entries.push_back(std::move(entry));
  } while (FindNextFileW(search, &data));
  DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) FailOs("cannot read directory", dir, error);
  return entries;
}

ClockReading ModifiedTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    FailOs("cannot look up", path);
  }
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    FailOs("cannot convert the time of", path);
  }
  return ReadingOf(local);
}

bool RemoveEmptyDirectoryQuietly(const std::string& path) {
  try {
    return RemoveDirectoryW(Wide(path).c_str()) != 0;
  } catch (...) {
    return false;
  }
}

bool MakeDirectory(const std::string& path) {
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return false;
  FailOs("cannot make directory", path, error);
}

// Windows folds "." and ".." and makes the path absolute itself, from the working
// directory of the path's drive.
std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Wide(path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) FailOs("cannot make absolute", path);
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (size == 0 || size >= full.size()) FailOs("cannot make absolute", path);
  full.resize(size);
  std::string text = HostText(full.c_str());
  if (text.empty()) Fail(FailureKind::kOther, path + ": not a name in code page 437");
  return text;
}

// The final path of the opened file or folder, without the "\\?\" that Windows puts first.
std::string RealPath(const std::string& path) {
  HANDLE handle = CreateFileW(Wide(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
  std::wstring final_path(size, L'\0');
  if (size != 0) size = GetFinalPathNameByHandleW(handle, final_path.data(), size, flags);
  CloseHandle(handle);
  if (size == 0 || size >= final_path.size()) return std::string();
  final_path.resize(size);
  const std::wstring_view unc = L"\\\\?\\UNC\\";
  const std::wstring_view local = L"\\\\?\\";
  if (final_path.rfind(unc, 0) == 0) {
    final_path = L"\\\\" + final_path.substr(unc.size());
  } else if (final_path.rfind(local, 0) == 0) {
    final_path = final_path.substr(local.size());
  }
  return HostText(final_path.c_str());
}

}  // namespace quorvane::os
