// The folder watch on Windows: a change notification on the folder's names and writes.
#include <windows.h>

#include "platform/folder_watch.h"
#include "platform/wide_windows.h"

namespace quorvane {

struct FolderWatch::Native {
  HANDLE change = INVALID_HANDLE_VALUE;
};

FolderWatch::FolderWatch(const std::string& folder) : native_(std::make_unique<Native>()) {
  // The folder named as the file layer names it, so that the watch is on the folder
  // whose files the server reads.
  const std::wstring wide = os::Wide(folder.empty() ? "." : folder);
  if (wide.empty()) return;
  native_->change =
      FindFirstChangeNotificationW(wide.c_str(), FALSE,
                                   FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                       FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE);
}

FolderWatch::~FolderWatch() {
  if (native_->change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(native_->change);
}

bool FolderWatch::watching() const { return native_->change != INVALID_HANDLE_VALUE; }

bool FolderWatch::WaitSlice(std::chrono::milliseconds slice) {
  const DWORD timeout = static_cast<DWORD>(slice.count());
  if (native_->change == INVALID_HANDLE_VALUE) {
    Sleep(timeout);
    return false;
  }
  if (WaitForSingleObject(native_->change, timeout) != WAIT_OBJECT_0) return false;
  if (!FindNextChangeNotification(native_->change)) {
    FindCloseChangeNotification(native_->change);
    native_->change = INVALID_HANDLE_VALUE;
  }
  return true;
}

}  // namespace quorvane
