// The options that print and nothing else (--version, --help, --check): the check's listing
// reaches standard output whole, and each tells by its exit status when its text could not
// be written: standard output on a full disk (/dev/full) ends each with 1, so that a
// script that keeps the check's report never takes a lost report for a clean check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "check/setup_check.h"
#include "platform/clock.h"
#include "platform/files.h"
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

// The program's --check prints every byte of the listing that the check builds for the same
// directory, and ends with its status: one healthy directory, one with a problem.
TEST(PrintedText, CheckPrintsTheWholeListing) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "no drop file" : "healthy");
    test::BbsDir dir;
    dir.Setup(test::ConfigLines{}, test::DropLines{},
              test::KnownCallerEntry("JOHN DOE", test::LogDate(), 1));
    if (broken) dir.Remove("Tribbs.sys");
    // The folder as the program finds itself in it, links resolved.
    const std::string here = std::filesystem::canonical(dir.root()).string();
    SystemClock clock;
    FileSystem files(here);
    TextSink listing;
    const int status = RunSetupCheck(files, EnvironmentDrives(), clock, listing, "3.00", here);
    const test::ProgramOutput run = test::RunProgram(QUORVANE_BINARY, dir.root(), {"--check"});
    EXPECT_TRUE(run.end.ExitedWith(status)) << run.end;
    EXPECT_EQ(status, broken ? 1 : 0);
    EXPECT_EQ(run.text, listing.text());
    EXPECT_EQ(run.errors, "");
  }
}

TEST(PrintedText, EachPrintingOptionEndsWithOneWhenItsTextIsLost) {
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
