// The folder watch on Windows: a change notification on the folder's names and writes.
#include <windows.h>

#include <algorithm>

#include "platform/folder_watch.h"

namespace quorvane {

namespace {
constexpr std::chrono::milliseconds kSlice{10};

std::wstring WidePath(const std::string& path) {
  const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}
}  // namespace

struct FolderWatch::Native {
  HANDLE change = INVALID_HANDLE_VALUE;
};

FolderWatch::FolderWatch(const std::string& folder) : native_(std::make_unique<Native>()) {
  const std::wstring wide = WidePath(folder.empty() ? "." : folder);
  if (wide.empty()) return;
  native_->change = FindFirstChangeNotificationW(
      wide.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
}

FolderWatch::~FolderWatch() {
  if (native_->change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(native_->change);
}

bool FolderWatch::watching() const { return native_->change != INVALID_HANDLE_VALUE; }

bool FolderWatch::Wait(std::chrono::milliseconds longest, const std::function<bool()>& stop) {
  const auto until = std::chrono::steady_clock::now() + longest;
  for (;;) {
    if (stop && stop()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    const DWORD timeout = static_cast<DWORD>(std::max<long long>(1, std::min(left, kSlice).count()));
    if (native_->change == INVALID_HANDLE_VALUE) {
      Sleep(timeout);
      continue;
    }
    if (WaitForSingleObject(native_->change, timeout) != WAIT_OBJECT_0) continue;
    if (!FindNextChangeNotification(native_->change)) {
      FindCloseChangeNotification(native_->change);
      native_->change = INVALID_HANDLE_VALUE;
    }
    return true;
  }
}

}  // namespace quorvane
