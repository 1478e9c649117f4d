// The console half of the operating-system seam on POSIX systems: standard streams, the
// terminal test, ending signals.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include "platform/os.h"

namespace quorvane::os {
namespace {

void (*ending_signal_handler)(int) = nullptr;

extern "C" void OnEndingSignal(int signal) {
  if (ending_signal_handler != nullptr) ending_signal_handler(signal);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

bool PrepareStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) {
      int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd != -1 && null_fd != fd) {
        ::dup2(null_fd, fd);
        ::close(null_fd);
      }
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  return ::isatty(STDOUT_FILENO) == 1;
}

bool StandardErrorOnOutputTerminal() {
  if (::isatty(STDOUT_FILENO) != 1 || ::isatty(STDERR_FILENO) != 1) return false;
  struct stat output = {};
  struct stat error = {};
  if (::fstat(STDOUT_FILENO, &output) != 0 || ::fstat(STDERR_FILENO, &error) != 0) return false;
  // One terminal device, opened once or twice, under one name or another.
  return (output.st_dev == error.st_dev && output.st_ino == error.st_ino) ||
         output.st_rdev == error.st_rdev;
}

bool WriteStandardOutput(std::string_view bytes) {
  return WriteQuietly(FileHandle{STDOUT_FILENO}, bytes);
}

bool WriteStandardError(std::string_view bytes) {
  return WriteQuietly(FileHandle{STDERR_FILENO}, bytes);
}

void CatchEndingSignals(void (*on_signal)(int signal)) {
  ending_signal_handler = on_signal;
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  // A call the signal interrupts goes on where it was; while one ending signal is being
  // handled, the others wait.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kEndingSignals) ::sigaction(signal, &action, nullptr);
}

unsigned BlockEndingSignals() {
  sigset_t block;
  sigset_t before;
  sigemptyset(&block);
  for (int signal : kEndingSignals) sigaddset(&block, signal);
  ::pthread_sigmask(SIG_BLOCK, &block, &before);
  unsigned blocked = 0;
  for (unsigned i = 0; i < std::size(kEndingSignals); ++i) {
    if (sigismember(&before, kEndingSignals[i]) == 1) blocked |= 1u << i;
  }
  return blocked;
}

void RestoreEndingSignals(unsigned blocked_before) {
  sigset_t unblock;
  sigemptyset(&unblock);
  for (unsigned i = 0; i < std::size(kEndingSignals); ++i) {
    if ((blocked_before & (1u << i)) == 0) sigaddset(&unblock, kEndingSignals[i]);
  }
  ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

bool EndingSignalsBlocked() {
  sigset_t now;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &now);
  for (int signal : kEndingSignals) {
    if (sigismember(&now, signal) != 1) return false;
  }
  return true;
}

void EndBySignal(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);  // only where the default action does not end the process
}

}  // namespace quorvane::os
