// The options that print and nothing else (--version, --help, --check) tell by their exit
// status when their text could not be written: standard output on a full disk (/dev/full)
// ends each with 1, so that a script that keeps the check's report never takes a lost
// report for a clean check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/program.h"

namespace quorvane {
namespace {

// The program's exit status in `dir` with `args` and standard output on /dev/full; -1 when
// it did not exit by itself.
int StatusOnFullDisk(const std::string& dir, const std::string& arg) {
  const std::string program = QUORVANE_BINARY;
  const pid_t pid = fork();
  if (pid == 0) {
    const int full = open("/dev/full", O_WRONLY);
    const int null_fd = open("/dev/null", O_RDWR);
    if (full < 0 || null_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(null_fd, STDIN_FILENO);
    dup2(full, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    execl(program.c_str(), program.c_str(), arg.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FullOutput, EachPrintingOptionEndsWithOneWhenItsTextIsLost) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  test::BbsDir dir;
  dir.Setup(test::ConfigLines{}, test::DropLines{},
            test::KnownCallerEntry("JOHN DOE", test::LogDate(), 1));
  for (const char* arg : {"--version", "-V", "--help", "/?", "--check"}) {
    SCOPED_TRACE(arg);
    EXPECT_EQ(StatusOnFullDisk(dir.root(), arg), 1);
  }
}

}  // namespace
}  // namespace quorvane
