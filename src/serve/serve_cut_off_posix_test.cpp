// A server that ended in the middle of a call's run (killed outright) and a new server
// started while that call's QVCALL still waits: the new server finishes what the run left,
// from the run's own record, and answers the call; it never runs the call a second time.
// The killed run is a child process (fork) that kills itself with SIGKILL at a sync or a
// rename of its files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "platform/clock.h"
#include "platform/file_observer.h"
#include "serve/dos_bridge.h"
#include "serve/serve.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/text_log.h"

namespace quorvane::test {
namespace {

using std::chrono::milliseconds;

// Kills the process when the `kill_at`-th sync or rename is about to be done.
class KillAt : public FileOperationObserver {
 public:
  explicit KillAt(long kill_at) : kill_at_(kill_at) {}
  void Before(const FileOperationEvent& event) override {
    const bool sync_or_rename = event.kind == FileOperation::kSyncFile ||
                                event.kind == FileOperation::kSyncDir ||
                                event.kind == FileOperation::kRename;
    if (sync_or_rename && ++count_ == kill_at_) raise(SIGKILL);
  }

 private:
  long kill_at_;
  long count_ = 0;
};

// The run of the call in `dir`, in a child process killed at its `kill_at`-th sync or
// rename; true when it was killed.
bool RunKilled(const BbsDir& dir, long kill_at) {
  const pid_t child = fork();
  if (child == 0) {
    KillAt killer(kill_at);
    dir.Run(TestNow(), 60000, &killer);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Every file of `dir` but the server's lock, the bridge's files and the drop file.
std::vector<std::pair<std::string, std::string>> RunFiles(const BbsDir& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& [name, bytes] : dir.Snapshot()) {
    if (name == "QVSERVE.LCK" || ParseBridgeName(name)) continue;
    files.emplace_back(name, bytes);
  }
  return files;
}

Request RequestOf(std::uint16_t heartbeat) {
  Request r;
  r.number = "0000071";
  r.heartbeat = heartbeat;
  r.dos_time = TestNow();
  r.drop_file = DropLines().Text();
  return r;
}

TEST(ServeCutOff, ARunKilledWithItsServerIsFinishedByTheNextServerAndAnsweredOnce) {
  const std::string log = NewUserDroppedEntry("JOHN DOE", TestLogDate(), 12);
  BbsDir whole;
  whole.Setup(ConfigLines(), DropLines(), log);
  whole.Run();
  const auto expected = RunFiles(whole);

  // Kills from the record's own sync on (the first two are of the record, before which
  // the call is not begun) to the middle of the history, the screens and the events.
  for (long kill_at : {3L, 6L, 12L, 20L}) {
    SCOPED_TRACE("killed at sync or rename " + std::to_string(kill_at));
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), log);
    // What the killed server had: the request and its copy of it, taken.
    dir.MakeDir("Q0000071.NUM");
    dir.Write("Q0000071.REQ", RequestBytes(RequestOf(0)));
    dir.Write("Q0000071.RUN", RequestBytes(RequestOf(0)));
    ASSERT_TRUE(RunKilled(dir, kill_at));
    ASSERT_TRUE(dir.Exists("Quorvane.jnl"));

    ServeSettings settings;
    settings.folders = {dir.root()};
    settings.poll = milliseconds(10);
    settings.lock_wait = milliseconds(5000);
    settings.drives = [](char) { return std::string(); };
    FixedClock clock(TestNow());
    TextLog server_log;
    Server server(settings, clock, server_log.Sink());
    ASSERT_NO_THROW(server.Start());
    server.PollOnce();
    // Its QVCALL still waits: its heartbeat moves.
    dir.Write("Q0000071.REQ", RequestBytes(RequestOf(1)));
    server.PollOnce();

    ASSERT_TRUE(dir.Exists("Q0000071.ANS")) << server_log.str();
    const std::string answer = dir.Read("Q0000071.ANS");
    ASSERT_GT(answer.size(), 14u);
    EXPECT_EQ(static_cast<unsigned char>(answer[14]), 0) << server_log.str();  // done
    EXPECT_NE(server_log.str().find("call 0000071 of \"JOHN DOE\": cut off by a server that "
                                    "ended in the middle of its run; its run finished"),
              std::string::npos)
        << server_log.str();
    EXPECT_FALSE(dir.Exists("Q0000071.RUN"));
    // Collected by its QVCALL, the folder is the call's run done once.
    dir.Remove("Q0000071.REQ");
    dir.Remove("Q0000071.ANS");
    EXPECT_EQ(RunFiles(dir), expected);
  }
}

}  // namespace
}  // namespace quorvane::test
