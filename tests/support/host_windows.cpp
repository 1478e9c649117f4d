#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/console_windows.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"

namespace quorvane::test {
namespace {

// The byte the program locks, far past any data (as src/platform/files_windows.cpp has it).
constexpr std::uint64_t kLockByte = 0x7FFFFFFFFFFFFFFEull;

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

HANDLE Open(const std::string& path, DWORD access) {
  return CreateFileW(std::filesystem::path(path).wstring().c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(kLockByte);
  place.OffsetHigh = static_cast<DWORD>(kLockByte >> 32);
  return place;
}

}  // namespace

LockedFile::LockedFile(const std::string& path) {
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE);
  if (file == INVALID_HANDLE_VALUE) return;
  OVERLAPPED place = LockPlace();
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place)) {
    CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

LockedFile::~LockedFile() { Close(); }

bool LockedFile::Truncate(std::uint64_t size) {
  if (!ok()) return false;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(Native(handle_), to, nullptr, FILE_BEGIN) &&
         SetEndOfFile(Native(handle_));
}

bool LockedFile::Append(std::string_view bytes) {
  if (!ok()) return false;
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(Native(handle_), zero, nullptr, FILE_END)) return false;
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!WriteFile(Native(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
        n == 0) {
      return false;
    }
    bytes.remove_prefix(n);
  }
  return true;
}

void LockedFile::Close() {
  if (!ok()) return;
  OVERLAPPED place = LockPlace();
  UnlockFileEx(Native(handle_), 0, 1, 0, &place);
  CloseHandle(Native(handle_));
  handle_ = kClosed;
}

bool LockedFile::IsLockedByAnother(const std::string& path) {
  HANDLE file = Open(path, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED place = LockPlace();
  bool locked = false;
  if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
    UnlockFileEx(file, 0, 1, 0, &place);
  } else {
    locked = GetLastError() == ERROR_LOCK_VIOLATION;
  }
  CloseHandle(file);
  return locked;
}

int OpenDescriptorCount() {
  DWORD count = 0;
  return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

bool MakeFifo(const std::string&) { return false; }

void SendEndingSignalToThisProcess() {
  // The handler never comes back (it waits for the process to end), as on the system's
  // own thread for console events.
  std::thread([] { (void)quorvane::os::HandleConsoleEvent(CTRL_C_EVENT); }).detach();
}

void SetEnvironment(const std::string& name, const char* value) {
  // _putenv_s keeps the C runtime's copy and the process environment in step; an empty
  // value removes the variable there, so a variable set empty is set through Windows.
  _putenv_s(name.c_str(), value == nullptr ? "" : value);
  if (value != nullptr && *value == '\0') SetEnvironmentVariableA(name.c_str(), "");
}

}  // namespace quorvane::test
