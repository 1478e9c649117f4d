/*
 * Runs the whole program in a prepared directory and checks the history file, the screens and the
 * messages it leaves. A test sets up configuration, drop file and caller log through BbsDir, may
 * write an older history or screen first, calls Run, and then reads the files back. JohnDoeRecord
 * gives the expected bytes of the fixture's default caller. The failure tests also fix the order
 * of the steps, by checking which files had already changed when the run stopped.
 */
#include "callers/caller_history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ascii.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"
#include "tests/support/messages.h"

namespace quorvane::test {
namespace {

// Record 1 as the default caller of the fixture leaves it at 10:47:12.30 on 22 December.
std::string JohnDoeRecord(const std::string& new_flag = "N", int calls = 1,
                          const std::string& dropped = "N") {
  // The widths add up to 56: name 18, time 5, date 5, place 18, new flag 1, calls 2, dropped flag
  // 1, baud 5, node 1. The call count is stored low byte first, so 1 becomes the bytes 1 and 0. In
  // "2400 1" the space pads the baud field and the 1 is the node.
  return Bytes("JOHN DOE{SP*10}10:4712/22Springfield{SP*7}") + new_flag +
         std::string{static_cast<char>(calls & 0xFF), static_cast<char>(calls >> 8)} + dropped +
         Bytes("2400 1");
}

std::string Record(char fill) { return std::string(56, fill); }

TEST(CallerHistory, NewHistoryHoldsTheCallerAndNineEmptyRecords) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  dir.Run();
  const std::string history = dir.Read("Quorvane.dat");
  // Ten records of 56 bytes: a new file gets its full size at once, with 9 * 56 = 504 zero bytes
  // after the first record.
  ASSERT_EQ(history.size(), 560u);
  EXPECT_EQ(history.substr(0, 56), JohnDoeRecord());
  EXPECT_EQ(history.substr(56), std::string(504, '\0'));
  // The lock file stays behind after the run, empty.
  EXPECT_TRUE(dir.Exists("Quorvane.lck"));
  EXPECT_EQ(dir.Read("Quorvane.lck"), "");
  EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
}

TEST(CallerHistory, ShiftsByOneAndCarriesRecordsAfterTheTenthOver) {
  struct Case {
    const char* name;
    std::string before;
    std::string after_first;  // the file after record 1
  } cases[] = {
      {"100 bytes: record 2 is 44 bytes and zeros", Record('a') + std::string(44, 'b'),
       Record('a') + std::string(44, 'b') + std::string(12, '\0') + std::string(392, '\0')},
      {"ten records: the tenth drops out", FilledRecords(56, 10), FilledRecords(56, 9)},
      {"twelve records and a partial one: all after the tenth unchanged",
       FilledRecords(56, 12) + "xyz", FilledRecords(56, 9) + FilledRecords(56, 2, 'k') + "xyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
    dir.Write("Quorvane.dat", c.before);
    dir.Run();
    EXPECT_EQ(dir.Read("Quorvane.dat"), JohnDoeRecord() + c.after_first);
    EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
  }
}

TEST(CallerHistory, ElevenRunsPushTheFirstCallerOut) {
  BbsDir dir;
  std::string log;
  DropLines drop;
  dir.Setup(ConfigLines(), drop, "");
  // The runs share one directory, so each finds the history left by the one before. The log is
  // appended to, while the drop file is replaced with the next name.
  for (int call = 1; call <= 11; ++call) {
    drop[2] = "CALLER " + std::to_string(call);
    dir.Write("Tribbs.sys", drop.Text());
    dir.Append("LOGS/callers.log", KnownCallerEntry(drop[2], TestLogDate(), call));
    dir.Run();
  }
  const std::string history = dir.Read("Quorvane.dat");
  ASSERT_EQ(history.size(), 560u);
  EXPECT_EQ(history.substr(0, 18), "CALLER 11         ");
  // Offset 504 is the tenth record. Caller 11 stands first, so nine records further on comes
  // caller 2.
  EXPECT_EQ(history.substr(9 * 56, 18), "CALLER 2          ");
  // The space after the 1 matters: without it the search would also find callers 10 and 11.
  EXPECT_EQ(history.find("CALLER 1 "), std::string::npos);
}

TEST(CallerHistory, AliasFlagStoresTheAlias) {
  BbsDir dir;
  // The log entry carries the alias too, and not the caller's real name.
  dir.Setup(ConfigWith({{17, "yes"}}), DropLines(), KnownCallerEntry("JD", TestLogDate(), 3));
  RunResult r = dir.Run();
  EXPECT_EQ(dir.Read("Quorvane.dat").substr(0, 18), Bytes("JD{SP*16}"));
}

TEST(CallerHistory, FieldsAreCutAndPaddedAndTheNodeIsOneCharacter) {
  BbsDir dir;
  DropLines drop = DropWith({
      {2, "ABCDEFGHIJKLMNOPQRS"},  // 19: cut to 18
      {9, "ABCDEFGHIJKLMNOPQR"},   // 18: unchanged
      {11, "12"},
      {13, "115200"},
  });
  dir.Setup(ConfigLines(), drop, KnownCallerEntry(drop[2], TestLogDate(), 3));
  dir.Run();
  const std::string r1 = dir.Read("Quorvane.dat").substr(0, 56);
  EXPECT_EQ(r1.substr(0, 18), "ABCDEFGHIJKLMNOPQR");
  // The place starts at byte 28, after name, time and date. Its 18 letters fill the field exactly,
  // so nothing is cut.
  EXPECT_EQ(r1.substr(28, 18), "ABCDEFGHIJKLMNOPQR");
  // Six digits do not fit the five bytes of the baud field, so the last one is lost; likewise node
  // "12" keeps just its "1" at byte 55.
  EXPECT_EQ(r1.substr(50, 5), "11520");
  EXPECT_EQ(r1.substr(55, 1), "1");
}

TEST(CallerHistory, LocalLogOnIsStoredAsLocal) {
  BbsDir dir;
  // A baud rate of "0" in the drop file stands for a local log-on.
  dir.Setup(ConfigLines(), DropWith({{13, "0"}}), KnownCallerEntry("JOHN DOE", TestLogDate(), 3));
  dir.Run();
  EXPECT_EQ(dir.Read("Quorvane.dat").substr(50, 5), "Local");
}

TEST(CallerHistory, MissingScreenDirFailsAfterTheHistoryWasReplaced) {
  BbsDir dir;
  dir.Setup(ConfigWith({{3, "NOSUCH\\"}}), DropLines(),
            KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  RunResult r = dir.Run();
  EXPECT_EQ(r.TextAt(20, 2, kPathsOther.size()), kPathsOther);
  EXPECT_EQ(r.ColourAt(20, 2), 20);
  // The history is written before the screens and is not taken back when they fail.
  EXPECT_EQ(dir.Read("Quorvane.dat").substr(0, 56), JohnDoeRecord());
  // The done line is not shown.
  EXPECT_EQ(r.TextAt(18, 2, 4), "    ");
  EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
}

TEST(CallerHistory, ReadOnlyScreenIsAWriteFailureAndKeepsItsContent) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  dir.Write("SCREENS/LASTTEN.bbs", "old screen");
  // 0444: no write permission bit on POSIX, the read-only attribute on Windows.
  namespace fs = std::filesystem;
  fs::permissions(dir.Path("SCREENS/LASTTEN.bbs"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  RunResult r = dir.Run();
  EXPECT_EQ(r.TextAt(20, 2, kPathsOther.size()), kPathsOther);
  // A failed write must leave the old screen whole, neither emptied nor half written.
  EXPECT_EQ(dir.Read("SCREENS/LASTTEN.bbs"), "old screen");
  // The ANSI screen before it was written; the RIP screen after it was not.
  EXPECT_TRUE(dir.Exists("SCREENS/LASTTEN.ans"));
  EXPECT_FALSE(dir.Exists("SCREENS/LASTTEN.rip"));
  EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
}

TEST(CallerHistory, CallsAbove32767AreAFailureOfTheHistoryHandler) {
  BbsDir dir;
  std::string log;
  const std::string entry = "JOHN DOE logged on at " + TestLogDate() + "\r\nx\r\nCaller #   1\r\n" +
                            std::string(40, '*') + "\r\n";
  // One call more than the 16-bit count can hold, each logged with today's date.
  for (int i = 0; i < 32768; ++i) log += entry;
  dir.Setup(ConfigLines(), DropLines(), log);
  dir.Write("Quorvane.dat", "old");
  RunResult r = dir.Run();
  EXPECT_EQ(r.TextAt(20, 2, kPathsOther.size()), kPathsOther);
  // The count is checked before the history is touched, so even this short old file stays as it
  // was.
  EXPECT_EQ(dir.Read("Quorvane.dat"), "old");
}

TEST(CallerHistory, ScreensFollowTheirFlags) {
  struct Case {
    const char* ans;
    const char* bbs;
    const char* rip;
  } cases[] = {{"yes", "NO", ""}, {"Y", "Yes", " YES"}, {"YES ", "no", "YeS"}};
  // Case does not matter, but the rest must match exactly: "Y", " YES" and "YES " all count as
  // off.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ans) + "/" + c.bbs + "/" + c.rip);
    BbsDir dir;
    dir.Setup(ConfigWith({{6, c.ans}, {7, c.bbs}, {8, c.rip}}), DropLines(),
              KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
    // Written beforehand, so the BBS screen is judged by its content: "kept" remains only when the
    // flag is off.
    dir.Write("SCREENS/LASTTEN.bbs", "kept");
    dir.Run();
    auto on = [](const char* flag) { return UpperCase(flag) == "YES"; };
    EXPECT_EQ(dir.Exists("SCREENS/LASTTEN.ans"), on(c.ans));
    EXPECT_EQ(dir.Exists("SCREENS/LASTTEN.rip"), on(c.rip));
    EXPECT_EQ(dir.Read("SCREENS/LASTTEN.bbs") == "kept", !on(c.bbs));
  }
}

TEST(CallerHistory, AnotherNodeHoldingTheLockTooLongChangesNothing) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  dir.Write("Quorvane.dat", "old");
  // The test itself holds the lock, in the place of another node.
  LockedFile other_node(dir.Path("Quorvane.lck"));
  ASSERT_TRUE(other_node.ok());
  // A short wait lets the run give up after 200 ms. The lock is released only after Run returns,
  // or the run could get it and go on.
  RunResult r = dir.Run(TestNow(), /*lock_wait_ms=*/200);
  other_node.Close();
  const std::string busy =
      "ERROR....Another node is still updating the bulletins, nothing was changed";
  EXPECT_EQ(r.TextAt(20, 2, busy.size()), busy);
  EXPECT_EQ(r.ColourAt(20, 2), 20);
  EXPECT_EQ(dir.Read("Quorvane.dat"), "old");
  EXPECT_FALSE(dir.Exists("SCREENS/LASTTEN.ans"));
}

TEST(CallerHistory, LockFileThatIsADirectoryIsAnOtherFailure) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  // The name differs from Quorvane.lck in case, so the run must find it regardless of case and
  // then fail, as a directory cannot serve as the lock file.
  dir.MakeDir("quorvane.LCK");
  RunResult r = dir.Run();
  EXPECT_EQ(r.TextAt(20, 2, kPathsOther.size()), kPathsOther);
  EXPECT_FALSE(dir.Exists("Quorvane.dat"));
}

}  // namespace
}  // namespace quorvane::test
