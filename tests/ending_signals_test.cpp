// The built program ended by SIGTERM, SIGINT or SIGHUP while it waits for another node: it
// shows its console snapshot, leaves every file as it was and no temporary file, and ends
// by that very signal; the next run goes through. (Signals at random points of whole runs
// are in kill_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/checks.h"
#include "tests/support/program.h"

namespace quorvane::test {
namespace {

// Whether process `pid` has a file open whose path ends in `name`.
bool HasOpen(pid_t pid, const std::string& name) {
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.ends_with(name)) return true;
  }
  return false;
}

// Another node that holds the lock on `path` until Release or the end of the scope: a
// process of its own, so that no run started by this test inherits the lock's descriptor
// (a run's lock file open then means the run itself has come to the lock, also where an
// emulator runs it).
class OtherNode {
 public:
  explicit OtherNode(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0666);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      if (::write(ready[1], "x", 1) != 1) ::_exit(1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    held_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
  }
  ~OtherNode() { Release(); }
  OtherNode(const OtherNode&) = delete;
  OtherNode& operator=(const OtherNode&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    WaitFor(pid_);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(EndingSignals, EndTheWaitForAnotherNodeWithTheSnapshotAndTheSignal) {
  static const struct {
    const char* name;
    int signal;
  } signals[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
  for (const auto& sent : signals) {
    SCOPED_TRACE(sent.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", LogDate(0), 12));
    dir.Write("Quorvane.dat", std::string(560, 'c'));
    OtherNode other_node(dir.Path("Quorvane.lck"));
    ASSERT_TRUE(other_node.held());
    const auto before = dir.Snapshot();

    const std::string output = dir.Path("run-output.txt");
    pid_t pid = StartProgram(QUORVANE_BINARY, dir.root(), output);
    // Waits (up to 30 s, a watchdog) until the run has the lock file open: it is waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!HasOpen(pid, "/Quorvane.lck") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(HasOpen(pid, "/Quorvane.lck")) << "the run never came to the lock";
    ::kill(pid, sent.signal);
    int status = 0;
    ASSERT_TRUE(WaitWithin(pid, std::chrono::seconds(30), &status)) << "not ended";
    ASSERT_TRUE(WIFSIGNALED(status)) << "ended with status " << status;
    EXPECT_EQ(WTERMSIG(status), sent.signal);

    const std::string shown = dir.Read("run-output.txt");
    EXPECT_NE(shown.find("Last Callers, New Users and Event Screens"), std::string::npos) << shown;
    dir.Remove("run-output.txt");
    EXPECT_EQ(dir.Snapshot(), before);
    EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});

    // The other node is done: the next run goes through.
    other_node.Release();
    pid = StartProgram(QUORVANE_BINARY, dir.root(), output);
    ASSERT_TRUE(WaitWithin(pid, std::chrono::seconds(30), &status));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(dir.Read("Quorvane.dat").starts_with("JOHN DOE"));
  }
}

}  // namespace
}  // namespace quorvane::test
