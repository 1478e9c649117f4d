// What tests need of the operating system beyond standard C++: a file locked as a node
// locks it, the process environment. One implementation per operating system
// (host_posix.cpp, host_windows.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane::test {

// A file opened and locked by the test the way a node of the BBS locks it (the multi-node
// lock and the append rule's lock: POSIX flock; Windows LockFileEx on the program's lock
// byte), so that a test can play another node busy with that file.
class LockedFile {
 public:
  // Opens `path` for appending (created empty when missing) and waits for the lock.
  explicit LockedFile(const std::string& path);
  ~LockedFile();
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;

  // Whether the file is open and locked.
  bool ok() const { return handle_ != kClosed; }
  bool Truncate(std::uint64_t size);
  // Writes `bytes` at the file's end.
  bool Append(std::string_view bytes);
  // Releases the lock and closes the file.
  void Close();

  // Whether another holder has `path` locked now (tried from a handle of its own).
  static bool IsLockedByAnother(const std::string& path);

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

// Makes a FIFO at `path`; false where no FIFO can stand in a folder (Windows).
bool MakeFifo(const std::string& path);

// Sends this process an ending signal as the sysop's Ctrl-C or the system's SIGTERM sends
// it (POSIX: SIGTERM, handled on the calling thread; Windows: the console's Ctrl-C event,
// handled on a thread of its own as the system handles it).
void SendEndingSignalToThisProcess();

// Sets (or, with `value` null, removes) a variable of this process's environment, as the
// program's own environment lookups see it.
void SetEnvironment(const std::string& name, const char* value);

}  // namespace quorvane::test
