// Whole runs of the built program, as the BBS runs it: no arguments, in its working
// directory, standard output not a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/bbs_dir.h"
#include "tests/support/program.h"
#include "tests/support/startup_screen.h"

namespace quorvane::test {
namespace {

// Runs the program in `dir` and collects what it prints.
ProgramOutput RunBinary(const std::string& dir) { return RunProgram(QUORVANE_BINARY, dir); }

TEST(Binary, MissingConfigurationPrintsTheScreenAndExitsZero) {
  BbsDir dir;
  const std::string before = TodayLine();
  ProgramOutput out = RunBinary(dir.root());
  const std::string after = TodayLine();
  EXPECT_TRUE(out.end.ExitedWith(0)) << out.end;
  for (const std::string& today : {before, after}) {
    auto rows = StartupRows(today);
    rows[19] = "║ERROR...Quorvane.cfg is not in this directory please make sure it is here in th";
    rows[20] = "e directory" + std::string(68, ' ') + "║";
    if (out.text == Join(rows)) return;
  }
  auto rows = StartupRows(after);
  rows[19] = "║ERROR...Quorvane.cfg is not in this directory please make sure it is here in th";
  rows[20] = "e directory" + std::string(68, ' ') + "║";
  EXPECT_EQ(out.text, Join(rows));
  EXPECT_TRUE(dir.Snapshot().empty());
}

TEST(Binary, KnownCallerRunPrintsItsProgressLines) {
  BbsDir dir;
  ConfigLines config;
  config[1] = "Night Owl";
  dir.Setup(config, DropLines(), KnownCallerEntry("JOHN DOE", LogDate(), 7));
  ProgramOutput out = RunBinary(dir.root());
  EXPECT_TRUE(out.end.ExitedWith(0)) << out.end;
  EXPECT_NE(out.text.find("\n║Done Making The Last Ten Callers Screen for Night Owl" +
                          std::string(25, ' ') + "║\n║Total Calls today:  7 " +
                          std::string(56, ' ') + "║\n"),
            std::string::npos)
      << out.text;
  // The snapshot carries no control bytes at all.
  for (char c : out.text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_EQ(dir.Read("Quorvane.dat").size(), 560u);
  EXPECT_TRUE(dir.Exists("SCREENS/LASTTEN.ans"));
}

TEST(Binary, ControlBytesOfCallerTextAreShownAsGlyphs) {
  BbsDir dir;
  ConfigLines config;
  config[16] = "YES";
  DropLines drop;
  drop[2] = "EVIL\x1b[2J\x07";
  dir.Setup(config, drop, "");
  dir.Write("Qvexclud.txt", "");
  ProgramOutput out = RunBinary(dir.root());
  EXPECT_TRUE(out.end.ExitedWith(0)) << out.end;
  EXPECT_NE(out.text.find("║EVIL←[2J• is not in the qvexclud.txt"), std::string::npos) << out.text;
  EXPECT_EQ(out.text.find('\x1b'), std::string::npos);
}

// With no standard streams at all, or a pipe that nobody reads, the run still does all its
// work, and no file it opens takes the place of standard output.
TEST(Binary, OutputWithNowhereToGoNeverEndsTheRun) {
  for (BrokenOutput how : {BrokenOutput::kNoStandardStreams, BrokenOutput::kClosedPipe}) {
    SCOPED_TRACE(how == BrokenOutput::kClosedPipe ? "closed pipe" : "no streams");
    BbsDir dir;
    dir.Setup(
        ConfigLines(), DropLines(),
        KnownCallerEntry("JOHN DOE", LogDate(), 7) + KnownCallerEntry("JOHN DOE", LogDate(1), 1));
    const ProgramEnd end = RunWithBrokenOutput(QUORVANE_BINARY, dir.root(), how);
    EXPECT_TRUE(end.ExitedWith(0)) << end;
    const std::string history = dir.Read("Quorvane.dat");
    EXPECT_EQ(history.size(), 560u);
    EXPECT_EQ(history.substr(0, 8), "JOHN DOE");
    for (const char* screen :
         {"SCREENS/LASTTEN.ans", "SCREENS/LASTTEN.bbs", "SCREENS/LASTTEN.rip"}) {
      EXPECT_TRUE(dir.Exists(screen)) << screen;
    }
    for (const auto& [name, bytes] : dir.Snapshot()) {
      EXPECT_EQ(bytes.find("Please wait"), std::string::npos) << name << " holds console text";
    }
  }
}

// A failed run shows its handler's fixed message on row 20 as always, and writes what
// failed and why on standard error, for the sysop's record; a run that does not fail writes
// nothing there.
TEST(Binary, AFailedRunNamesTheFileAndTheReasonOnStandardError) {
  static const struct {
    const char* name;
    std::function<void(const BbsDir&)> break_it;
    std::string reason;  // a piece of the one line
  } cases[] = {
      {"a read-only screen",
       [](const BbsDir& d) {
         d.Write("SCREENS/LASTTEN.bbs", "old\r\n");
         std::filesystem::permissions(d.Path("SCREENS/LASTTEN.bbs"),
                                      std::filesystem::perms::owner_read);
       },
       "read-only"},
      {"a folder where the screen should be",
       [](const BbsDir& d) { d.MakeDir("SCREENS/LASTTEN.bbs"); }, "directory"},
  };
  const std::string row20 = "║ERROR....Please make sure all paths in your Quorvane.cfg are correct";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", LogDate(), 7));
    c.break_it(dir);
    const ProgramOutput out = RunBinary(dir.root());
    EXPECT_TRUE(out.end.ExitedWith(0)) << out.end;
    EXPECT_NE(out.text.find("\n" + row20 + std::string(10, ' ') + "║\n"), std::string::npos)
        << out.text;
    ASSERT_EQ(std::count(out.errors.begin(), out.errors.end(), '\n'), 1) << out.errors;
    EXPECT_EQ(out.errors.rfind("quorvane: ", 0), 0u) << out.errors;
    EXPECT_NE(out.errors.find("LASTTEN.bbs"), std::string::npos) << out.errors;
    EXPECT_NE(out.errors.find(c.reason), std::string::npos) << out.errors;
    EXPECT_EQ(out.errors.find("\x1b"), std::string::npos) << out.errors;
  }
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", LogDate(), 7));
  const ProgramOutput out = RunBinary(dir.root());
  EXPECT_EQ(out.errors, "");
}

}  // namespace
}  // namespace quorvane::test
