// The built program ended by SIGTERM, SIGINT or SIGHUP while it waits for another node: it
// shows its console snapshot, leaves every file as it was and no temporary file, and ends
// by that very signal; the next run goes through. (Signals at random points of whole runs
// are in kill_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"
#include "tests/support/program.h"

namespace quorvane {
namespace {

using test::BbsDir;
using test::ConfigLines;
using test::DropLines;
using test::LogDate;

using test::Ending;
using test::Process;
using test::ProgramEnd;

TEST(EndingSignals, EndTheWaitForAnotherNodeWithTheSnapshotAndTheSignal) {
  if (!test::CanEnd(Ending::kTerminate)) GTEST_SKIP() << "no ending signals can be sent here";
  for (Ending sent : {Ending::kTerminate, Ending::kInterrupt, Ending::kHangUp}) {
    SCOPED_TRACE(test::EndingName(sent));
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), test::KnownCallerEntry("JOHN DOE", LogDate(0), 12));
    dir.Write("Quorvane.dat", std::string(560, 'c'));
    // Another node holds the lock.
    test::LockedFile other_node(dir.Path("Quorvane.lck"));
    ASSERT_TRUE(other_node.ok());
    const auto before = dir.Snapshot();

    const std::string output = dir.Path("run-output.txt");
    Process run = test::StartProgram(QUORVANE_BINARY, dir.root(), output);
    const std::string lock = dir.Path("Quorvane.lck");
    // Waits (up to 30 s, a watchdog) until the run has the lock file open: it is waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!test::HasOpen(run, lock) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(test::HasOpen(run, lock)) << "the run never came to the lock";
    test::End(run, sent);
    ProgramEnd end;
    ASSERT_TRUE(test::WaitWithin(run, std::chrono::seconds(30), &end)) << "not ended";
    ASSERT_TRUE(end.ended_by) << end;
    EXPECT_EQ(*end.ended_by, sent) << end;

    const std::string shown = dir.Read("run-output.txt");
    EXPECT_NE(shown.find("Last Callers, New Users and Event Screens"), std::string::npos) << shown;
    dir.Remove("run-output.txt");
    EXPECT_EQ(dir.Snapshot(), before);
    EXPECT_EQ(test::TemporaryFiles(dir.root()), std::vector<std::string>{});

    // The other node is done: the next run goes through.
    other_node.Close();
    run = test::StartProgram(QUORVANE_BINARY, dir.root(), output);
    ASSERT_TRUE(test::WaitWithin(run, std::chrono::seconds(30), &end));
    ASSERT_TRUE(end.ExitedWith(0)) << end;
    EXPECT_TRUE(dir.Read("Quorvane.dat").starts_with("JOHN DOE"));
  }
}

}  // namespace
}  // namespace quorvane
