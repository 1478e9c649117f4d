// The folder half of the operating-system seam on POSIX systems: listings and takes for
// quorvane --serve.
#include <dirent.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>

#include "platform/failure.h"
#include "platform/os.h"

namespace quorvane::os {
namespace {

// The reason comes from errno, so nothing that may change errno can run between the failed call
// and this one.
[[noreturn]] void FailOs(const char* what, const std::string& path) {
  Fail(FailureKind::kOther, std::string(what) + " " + path + ": " + std::strerror(errno));
}

}  // namespace

std::vector<std::string> ListDirectory(const std::string& dir) {
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) FailOs("cannot read directory", dir);
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure and sets errno only on failure, so a zero
  // here tells the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // Saved because closedir may change errno, and put back below for FailOs to report.
  const int read_error = errno;
  ::closedir(listing);
  if (read_error != 0) {
    errno = read_error;
    FailOs("cannot read directory", dir);
  }
  return names;
}

bool RenameIfThere(const std::string& from, const std::string& to) {
  for (;;) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == ENOENT) return false;
    FailOs("cannot rename", from + " to " + to);
  }
}

}  // namespace quorvane::os
