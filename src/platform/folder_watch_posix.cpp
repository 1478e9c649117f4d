// The folder watch on Linux: inotify, read without blocking between short polls.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

#include "platform/folder_watch.h"

namespace quorvane {

struct FolderWatch::Native {
  int fd = -1;
};

FolderWatch::FolderWatch(const std::string& folder) : native_(std::make_unique<Native>()) {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  // Entries made, renamed in or out, written or removed; not opened or closed, which the
  // server's own look at its lock file does.
  const uint32_t mask = IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_MODIFY | IN_DELETE |
                        IN_DELETE_SELF | IN_MOVE_SELF;
  if (::inotify_add_watch(fd, folder.empty() ? "." : folder.c_str(), mask) < 0) {
    ::close(fd);
    return;
  }
  native_->fd = fd;
}

FolderWatch::~FolderWatch() {
  if (native_->fd >= 0) ::close(native_->fd);
}

bool FolderWatch::watching() const { return native_->fd >= 0; }

bool FolderWatch::WaitSlice(std::chrono::milliseconds slice) {
  const int timeout = static_cast<int>(slice.count());
  if (native_->fd < 0) {
    ::poll(nullptr, 0, timeout);
    return false;
  }
  pollfd watched{native_->fd, POLLIN, 0};
  if (::poll(&watched, 1, timeout) <= 0) return false;  // the time, or a signal
  // Every event that is there is read; which one it was does not matter.
  alignas(inotify_event) char events[4096];
  bool told = false;
  while (::read(native_->fd, events, sizeof events) > 0) told = true;
  if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && !told) {
    // The watch broke (the folder gone and its watch with it): polling from now on.
    ::close(native_->fd);
    native_->fd = -1;
  }
  return told;
}

}  // namespace quorvane
