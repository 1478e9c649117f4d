/*
 * Implements the tests' operating-system helpers with POSIX calls. LockedFile sets handle_ only
 * after both the open and the lock have succeeded. Truncate, Append and Close check this through
 * ok(), so they do nothing on an object whose constructor failed.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/checks.h"
#include "tests/support/host.h"

namespace quorvane::test {

LockedFile::LockedFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  int locked;
  // A signal can interrupt the wait for the lock, so EINTR means trying again.
  do {
    locked = flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    close(fd);
    return;
  }
  handle_ = fd;
}

LockedFile::~LockedFile() { Close(); }

bool LockedFile::Truncate(std::uint64_t size) {
  return ok() && ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0;
}

bool LockedFile::Append(std::string_view bytes) {
  if (!ok()) return false;
  // write may take only part of the bytes; the rest follows on the next pass, at the file's end
  // because of O_APPEND.
  while (!bytes.empty()) {
    ssize_t n = write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void LockedFile::Close() {
  if (!ok()) return;
  close(static_cast<int>(handle_));
  handle_ = kClosed;
}

bool LockedFile::IsLockedByAnother(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // An flock belongs to the open file description, so this new one conflicts even with a
  // LockedFile of the same process. If the probe gets the lock, close releases it.
  bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return locked;
}

int OpenDescriptorCount() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(fds);
  return count - 1;  // the listing's own descriptor
}

bool MakeFifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }

void SendEndingSignalToThisProcess() { raise(SIGTERM); }

void SetEnvironment(const std::string& name, const char* value) {
  if (value == nullptr) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value, 1);
  }
}

}  // namespace quorvane::test
