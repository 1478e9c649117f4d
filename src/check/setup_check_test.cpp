/*
 * Runs the setup check on prepared BBS directories and compares its report, exit status and side
 * effects with what is expected. A test builds a BbsDir, changes it and calls Check, which sets a
 * fixed clock, catches the output in a TextSink and splits off the problem and warning lines. Two
 * of the tests also compare State snapshots from before and after, to show that nothing was
 * changed. The last test compares whole listings, so a change of wording, padding or fixture size
 * shows there, while the others look for fragments.
 */
#include "check/setup_check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <tuple>

#include "inputs/bulletin_config.h"
#include "platform/clock.h"
#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

using test::BbsDir;
using test::ConfigLines;
using test::ConfigWith;
using test::DropLines;
using test::DropWith;

// The date in the log entries must be the day of the fixed clock, or the check would find no calls
// today.
const std::string kToday = test::TestLogDate();

struct CheckResult {
  int status = -1;
  std::string text;
  std::vector<std::string> problems;  // the "problem: " lines, without that word
  std::vector<std::string> warnings;

  bool Has(const std::string& fragment) const { return text.find(fragment) != std::string::npos; }
};

// Ends the test program when a check has not returned after 30 seconds: a check that
// opened a FIFO would wait for a writer for ever.
class Watchdog {
 public:
  // Starts the waiting thread at once. wait_for tests done_ before it sleeps, so a check that ends
  // before the thread gets going is not missed, and a spurious wake-up does not end the wait.
  Watchdog()
      : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; })) {
            std::fprintf(stderr, "the setup check still runs after 30 s: it hangs\n");
            // The thread stuck in the check cannot be stopped from here, so the whole program is
            // ended.
            std::abort();
          }
        }) {}
  ~Watchdog() {
    {
      // done_ is set under the mutex so that the change cannot fall between the waiter's test and
      // its sleep, which would lose the notification and make join wait out the 30 seconds.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_one();
    // Joined before the members are destroyed, as the thread uses them; destroying a joinable
    // std::thread would also end the program.
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  // Declared last because members are initialised in this order: the thread uses the mutex, the
  // condition variable and done_ from its first moment.
  std::thread thread_;
};

// The check in `dir`, with drive letters mapped by `drives`, on 22 December 2026.
CheckResult Check(
    const BbsDir& dir, DriveLookup drives = [](char) { return std::string(); }) {
  FixedClock clock(test::TestNow());
  // The file system and the check get the same drive lookup, so the paths opened and the hints
  // printed agree. The default lookup maps no letter.
  FileSystem files(dir.root(), drives);
  TextSink out;
  CheckResult r;
  {
    Watchdog watchdog;
    r.status = RunSetupCheck(files, drives, clock, out, "3.00-test", dir.root());
  }
  r.text = out.text();
  std::istringstream lines(r.text);
  for (std::string line; std::getline(lines, line);) {
    // Both prefixes are 9 characters long. rfind with position 0 tests the start of the line only,
    // so the same words inside a row do not count.
    if (line.rfind("problem: ", 0) == 0) r.problems.push_back(line.substr(9));
    if (line.rfind("warning: ", 0) == 0) r.warnings.push_back(line.substr(9));
  }
  return r;
}

// Every entry below the root (files, folders, FIFOs) with its kind, permission bits,
// times of modification and of change, and a file's content.
using EntryState = std::tuple<unsigned, long long, long long, long long, long long, std::string>;
// std::map orders by path, so two snapshots compare equal whatever order the directory is walked
// in. The time of last access is not part of them, since reading a file, as the check and this
// function do, may move it.
std::map<std::string, EntryState> State(const BbsDir& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, EntryState> state;
  auto add = [&](const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    const std::string rel = fs::relative(path, dir.root()).string();
    std::string content;
    // Only regular files are read, since opening a FIFO without a writer would block here.
    if (S_ISREG(st.st_mode)) content = dir.Read(rel);
    // The change time catches what the others miss: a chmod and back, or a rewrite of the same
    // bytes with the modification time restored, still moves st_ctime.
    state[rel] = EntryState{static_cast<unsigned>(st.st_mode),
                            st.st_mtim.tv_sec,
                            st.st_mtim.tv_nsec,
                            st.st_ctim.tv_sec,
                            st.st_ctim.tv_nsec,
                            content};
  };
  // The iterator does not return its starting folder, so the root is added by hand; its times move
  // when an entry is created in it or removed again.
  add(dir.root());
  for (const auto& entry : fs::recursive_directory_iterator(dir.root())) add(entry.path());
  return state;
}

// A BBS directory ready for a call of JOHN DOE (user 12, known caller) today.
void SetupHealthy(const BbsDir& dir, ConfigLines config = {}) {
  // Tests override single configuration lines and leave the rest at the working values. The 3 is
  // the number of the day's call, which the report tells as "3 calls on the BBS today".
  dir.Setup(config, DropLines{}, test::KnownCallerEntry("JOHN DOE", kToday, 3));
}

// The row of configuration line `line`: its number and its name, as the table has it.
std::string SettingRow(const CheckResult& r, int number) {
  // One-digit numbers get a leading space, as the listing pads them to two places, so " 1  BbsName
  // " is looked for. With no such row the result is empty, which fails an EndsWith check on any
  // text.
  const std::string line_and_name = (number < 10 ? " " : "") + std::to_string(number) + "  " +
                                    std::string(ConfigLineAt(number).name);
  std::istringstream lines(r.text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(line_and_name + " ") != std::string::npos) return line;
  }
  return "";
}

// The size test comes first, since text.size() - end.size() would wrap round for a text shorter
// than `end`.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(SetupCheck, HealthyDirectoryShowsSettingsPathsAndTheRunWithoutProblems) {
  BbsDir dir;
  SetupHealthy(dir, ConfigWith({{13, "none"}, {17, "no"}, {18, "NONE"}}));
  const CheckResult r = Check(dir);
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.problems.empty()) << r.text;
  EXPECT_TRUE(r.warnings.empty()) << r.text;

  // The settings: line number, name, meaning, value; switches as on/off.
  EXPECT_TRUE(EndsWith(SettingRow(r, 1), "Test BBS")) << r.text;
  EXPECT_TRUE(EndsWith(SettingRow(r, 6), " on")) << r.text;
  EXPECT_TRUE(EndsWith(SettingRow(r, 16), " off")) << r.text;
  EXPECT_TRUE(EndsWith(SettingRow(r, 17), " off")) << r.text;
  EXPECT_TRUE(EndsWith(SettingRow(r, 13), " none")) << r.text;
  EXPECT_TRUE(EndsWith(SettingRow(r, 18), " not written")) << r.text;
  EXPECT_TRUE(EndsWith(SettingRow(r, 10), " TEMPLATE\\WELCOME.ANS"));
  // A newline and two spaces open each row; with the number padded to two places this gives three
  // spaces before 1 to 9 and two before 10 to 21.
  for (int line = 1; line <= 21; ++line) {
    const std::string number = (line < 10 ? "   " : "  ") + std::to_string(line) + "  ";
    EXPECT_TRUE(r.Has("\n" + number)) << "no row for line " << line << "\n" << r.text;
  }

  // Each DOS path and the host path it leads to.
  EXPECT_TRUE(r.Has("SCREENS\\ → " + dir.root() + "/SCREENS/: there, writable")) << r.text;
  EXPECT_TRUE(r.Has("LOGS\\callers.log → " + dir.root() + "/LOGS/callers.log: there")) << r.text;
  EXPECT_TRUE(r.Has("TEMPLATE\\DROP.RIP → " + dir.root() + "/TEMPLATE/DROP.RIP: there, 10 bytes"))
      << r.text;
  EXPECT_TRUE(r.Has("off (line 8") == false);
  EXPECT_TRUE(r.Has("not written: line 18 (LtnuBaseName) is NONE")) << r.text;

  // What a run now would do.
  EXPECT_TRUE(r.Has("user 12, JOHN DOE (alias JD), node 1, 2400 bps")) << r.text;
  EXPECT_TRUE(
      r.Has("found for 12/22/26: 1 call of this caller, not a new user, no dropped "
            "carrier; 3 calls on the BBS today"))
      << r.text;
  EXPECT_TRUE(r.Has(dir.root() + "/SCREENS/LASTTEN.rip (replaced)")) << r.text;
  // The bracket singles out the rows of "A run now"; "Files written" lists 12.ans followed by a
  // colon. A known caller who did not drop carrier gets nothing appended.
  EXPECT_FALSE(r.Has("/SCREENS/12.ans (")) << r.text;
  EXPECT_TRUE(EndsWith(r.text, "No problems found, 0 warnings.\n")) << r.text;
}

TEST(SetupCheck, ResolvesDriveLettersAndLetterCase) {
  BbsDir dir;
  // The setting is in lower case and the folder is Bbs/Screens, so each part of the path has to be
  // matched without regard to case. The lookup used here answers only to the capital C, so the
  // letter must reach it as a capital.
  SetupHealthy(dir, ConfigWith({{3, "c:\\bbs\\screens\\"}}));
  dir.MakeDir("Bbs/Screens");
  const std::string root = dir.root();
  const CheckResult r =
      Check(dir, [root](char letter) { return letter == 'C' ? root : std::string(); });
  EXPECT_EQ(r.status, 0) << r.text;
  EXPECT_TRUE(r.Has("C:  is " + root + " (from QUORVANE_DRIVE_C)")) << r.text;
  EXPECT_TRUE(r.Has("c:\\bbs\\screens\\ → " + root + "/Bbs/Screens/: there, writable")) << r.text;

  // Unmapped, the drive is the root of the file system, and the problem says so.
  const CheckResult unmapped = Check(dir);
  // The same directory without a mapping sends the setting to /bbs/screens/. The problem names
  // /bbs/, the first folder that is missing, and the screens below it add no second problem.
  EXPECT_TRUE(unmapped.Has("C:  is / (QUORVANE_DRIVE_C is not set)")) << unmapped.text;
  ASSERT_EQ(unmapped.problems.size(), 1u) << unmapped.text;
  EXPECT_NE(unmapped.problems[0].find("the folder /bbs/ does not exist (drive C: is / because "
                                      "QUORVANE_DRIVE_C is not set)"),
            std::string::npos)
      << unmapped.text;
}

// Each broken directory: the check names its one fault in one line, exits 1 and changes
// nothing.
struct BrokenCase {
  const char* name;
  std::function<void(const BbsDir&)> BreakIt;
  std::string problem;  // a piece of the one problem line; {root} stands for the directory
};

std::vector<BrokenCase> BrokenCases() {
  // Builds n equal lines with the CR LF ends of a DOS file, for input where only the number of
  // lines counts.
  auto lines = [](int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text + "\r\n";
    return out;
  };
  return {
      {"no configuration", [](const BbsDir& d) { d.Remove("Quorvane.cfg"); },
       "Quorvane.cfg is not there"},
      {"20-line configuration",
       [](const BbsDir& d) {
         const std::string text = ConfigLines{}.Text();
         d.Write("Quorvane.cfg", text.substr(0, text.size() - std::string("YES\r\n").size()));
       },
       "Quorvane.cfg has 20 lines, a run needs 21: add line 21 (LtnuRipFlag)"},
      {"no drop file", [](const BbsDir& d) { d.Remove("Tribbs.sys"); },
       "the drop file Tribbs.sys is not there"},
      {"short drop file", [lines](const BbsDir& d) { d.Write("Tribbs.sys", lines(12, "1")); },
       "the drop file Tribbs.sys has 12 lines, a run needs 19"},
      {"missing LogDir", [](const BbsDir& d) { d.Remove("LOGS"); },
       "line 4 (LogDir) \"LOGS\\\": the folder {root}/LOGS/ does not exist; create it or correct "
       "line 4"},
      {"missing ScreenDir", [](const BbsDir& d) { d.Remove("SCREENS"); },
       "line 3 (ScreenDir) \"SCREENS\\\": the folder {root}/SCREENS/ does not exist; create it or "
       "correct line 3"},
      {"read-only screen",
       [](const BbsDir& d) {
         d.Write("SCREENS/LASTTEN.bbs", "old bulletin\r\n");
         std::filesystem::permissions(d.Path("SCREENS/LASTTEN.bbs"),
                                      std::filesystem::perms::owner_read |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
       },
       "/SCREENS/LASTTEN.bbs is read-only"},
      {"missing template", [](const BbsDir& d) { d.Remove("TEMPLATE/DROP.ASC"); },
       "line 14 (DropAsciiTemplate) template is not there"},
      {"FIFO in place of the log",
       [](const BbsDir& d) {
         // The log's name has to be free before mkfifo, which fails on an existing path. A check
         // that opened the FIFO would hang until the Watchdog ended the program.
         d.Remove("LOGS/callers.log");
         ASSERT_EQ(::mkfifo(d.Path("LOGS/callers.log").c_str(), 0644), 0);
       },
       "/LOGS/callers.log is a FIFO, not a regular file"},
      {"exclude list switched on and missing",
       [](const BbsDir& d) {
         // The fixture's ExcludeFlag is off and the list does not exist, so switching the flag on
         // is enough to break the directory.
         d.Write("Quorvane.cfg", ConfigWith({{16, "YES"}}).Text());
       },
       "the exclude list Qvexclud.txt is not there"},
      {"log entry cut short",
       [](const BbsDir& d) {
         // Just the opening line of an entry: the file is there and its path is fine, so the fault
         // shows only when the log is searched for today's calls.
         d.Write("LOGS/callers.log", "JOHN DOE logged on at 12/22/26 10:32 (node 1)\r\n");
       },
       "ends inside an entry of JOHN DOE of today"},
      {"a folder in place of the history", [](const BbsDir& d) { d.MakeDir("Quorvane.dat"); },
       "Quorvane.dat is a directory, not a file"},
      {"user number that cannot name a file",
       [](const BbsDir& d) {
         // The new-user entry gives the run a screen to append for this caller, and with it a need
         // for a file named after the number.
         d.Write("Tribbs.sys", DropWith({{1, ".."}}).Text());
         d.Write("LOGS/callers.log", test::NewUserEntry("JOHN DOE", kToday, 4));
       },
       "the user number \"..\" on line 1 of Tribbs.sys cannot name a file"},
  };
}

TEST(SetupCheck, EachBrokenDirectoryNamesItsFaultInOneLineAndChangesNothing) {
  for (const BrokenCase& c : BrokenCases()) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    SetupHealthy(dir);
    c.BreakIt(dir);
    // Taken after the fault is made, so the comparison covers the check alone.
    const auto before = State(dir);
    const CheckResult r = Check(dir);
    EXPECT_EQ(r.status, 1) << r.text;
    // One fault may touch several files, as a missing SCREENS folder does, and must still give one
    // line. A failure here ends the whole test, with the remaining cases not run.
    ASSERT_EQ(r.problems.size(), 1u) << r.text;
    std::string expected = c.problem;
    if (size_t at = expected.find("{root}"); at != std::string::npos) {
      expected.replace(at, 6, dir.root());
    }
    EXPECT_NE(r.problems[0].find(expected), std::string::npos) << r.text;
    EXPECT_TRUE(r.Has("1 problem found")) << r.text;
    EXPECT_EQ(State(dir), before);
  }
}

TEST(SetupCheck, LeavesEveryFileAsItWasAndCreatesNothing) {
  BbsDir dir;
  // The log holds a new-user entry and a dropped-carrier entry of the same caller, so a run has
  // both events' screens and notices to write.
  dir.Setup(
      ConfigWith({{16, "YES"}}), DropLines{},
      test::NewUserEntry("JOHN DOE", kToday, 1) + test::DropCarrierEntry("JOHN DOE", kToday, 2));
  dir.Write("Qvexclud.txt", "GUEST\r\n");
  // Once before any run (no history, screen, notice or lock file yet), and once after a
  // run has written every kind of file, with the lock file removed.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before the first run" : "after a run");
    if (pass == 1) {
      dir.Run();
      // Shows that the run did write notices and the caller's screens; without them the second
      // pass would not cover files that already exist.
      ASSERT_TRUE(dir.Exists("SCREENS/SYSOP.bbs"));
      ASSERT_TRUE(dir.Exists("SCREENS/12.rip"));
      // With the lock file gone, a check that took the lock would leave a new one behind and State
      // would differ.
      dir.Remove("Quorvane.lck");
    }
    const auto before = State(dir);
    const CheckResult r = Check(dir);
    EXPECT_EQ(r.status, 0) << r.text;
    EXPECT_TRUE(r.Has("a new user, dropped carrier")) << r.text;
    EXPECT_EQ(State(dir), before);
  }
}

TEST(SetupCheck, WarningsDoNotStopARun) {
  struct Case {
    int line;
    std::string value;
    std::string warning;
    int status;
  } cases[] = {
      {7, "Y", " reads \"Y\", which is off: only YES", 0},
      {19, "yes ", " \"yes \": a space before or after the value counts", 0},
      {1, " Test BBS", " \" Test BBS\": a space before or after the value counts", 0},
      {3, "SCREENS", " \"SCREENS\" has no trailing \\", 0},
      // Without its separator the log is LOGScallers.log: a problem as well.
      {4, "LOGS", " \"LOGS\" has no trailing \\", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    BbsDir dir;
    SetupHealthy(dir, ConfigWith({{c.line, c.value}}));
    const CheckResult r = Check(dir);
    EXPECT_EQ(r.status, c.status) << r.text;
    ASSERT_EQ(r.warnings.size(), 1u) << r.text;
    // Each warning opens with the line it is about: "line 7 (LtcAsciiFlag)".
    EXPECT_EQ(r.warnings[0].rfind(LineLabel(ConfigLineAt(c.line)) + c.warning, 0), 0u) << r.text;
  }
}

TEST(SetupCheck, TellsWhereARunNowEndsEarly) {
  // In the first case the list holds "john doe" and the caller is JOHN DOE, which must match. In
  // the second the only entry is from 12/21/26, the day before the fixed date. Ending early is no
  // fault in the setup, so the status stays 0.
  struct Case {
    const char* name;
    std::string exclude_flag;
    std::string log;
    std::string told;
  } cases[] = {
      {"excluded caller", "YES", test::KnownCallerEntry("JOHN DOE", kToday, 1),
       "holds the caller, as \"john doe\"\n  result          the run ends here and changes "
       "nothing"},
      {"no call today", "NO", test::KnownCallerEntry("JOHN DOE", "12/21/26", 1),
       "\"There have been no calls today\": the run ends and changes nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigWith({{16, c.exclude_flag}}), DropLines{}, c.log);
    dir.Write("Qvexclud.txt", "GUEST\r\njohn doe\r\n");
    const CheckResult r = Check(dir);
    EXPECT_EQ(r.status, 0) << r.text;
    EXPECT_TRUE(r.Has(c.told)) << r.text;
    EXPECT_FALSE(r.Has("(replaced)")) << r.text;
  }
}

// The whole listing, byte for byte, for a few directories: every section, its rows in
// order, their padding and arrows, the closing count. {root} stands for the directory.
std::string Rooted(std::string text, const std::string& root) {
  // The search goes on behind the inserted root, so a root that itself held "{root}" would not be
  // replaced again and again.
  for (size_t at = text.find("{root}"); at != std::string::npos; at = text.find("{root}", at)) {
    text.replace(at, 6, root);
    at += root.size();
  }
  return text;
}

// `text` with the first `from` in it made `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // `from` has to occur in the text: with std::string::npos as the position, replace throws
  // std::out_of_range and the test fails.
  return text.replace(text.find(from), from.size(), to);
}

// The expected texts are written out in full instead of being built from ConfigTable, so a changed
// name, meaning or padding in the listing makes the test fail.
const char kListingHead[] =
    "Quorvane 3.00-test setup check: what a run in this directory reads and writes.\n"
    "Nothing is written. Paths not starting with / are from this directory.\n"
    "Working folder: {root}\n";

// The settings of the working example, lines 1 to 15, and 19 to 21.
const char kSettingsToLine15[] =
    "\n"
    "Settings in Quorvane.cfg\n"
    "   1  BbsName               name of the BBS, shown on every screen        Test BBS\n"
    "   2  (unused)              read and not used                             anything\n"
    "   3  ScreenDir             folder of the screens and notices             SCREENS\\\n"
    "   4  LogDir                folder of the BBS's callers.log               LOGS\\\n"
    "   5  LtcBaseName           base name of the last-ten-callers bulletin    LASTTEN\n"
    "   6  LtcAnsiFlag           last ten callers in ANSI (.ans)               on\n"
    "   7  LtcAsciiFlag          last ten callers in plain text (.bbs)         on\n"
    "   8  LtcRipFlag            last ten callers in RIPscrip (.rip)           on\n"
    "   9  NotifyBaseName        base name of the sysop's notice files         SYSOP\n"
    "  10  WelcomeAnsiTemplate   welcome screen for new users, ANSI            "
    "TEMPLATE\\WELCOME.ANS\n"
    "  11  WelcomeAsciiTemplate  welcome screen for new users, plain           "
    "TEMPLATE\\WELCOME.ASC\n"
    "  12  WelcomeRipTemplate    welcome screen for new users, RIPscrip        "
    "TEMPLATE\\WELCOME.RIP\n"
    "  13  DropAnsiTemplate      dropped-carrier screen, ANSI                  TEMPLATE\\DROP.ANS\n"
    "  14  DropAsciiTemplate     dropped-carrier screen, plain                 TEMPLATE\\DROP.ASC\n"
    "  15  DropRipTemplate       dropped-carrier screen, RIPscrip              "
    "TEMPLATE\\DROP.RIP\n";
const char kSettingsFromLine19[] =
    "  19  LtnuAnsiFlag          last ten new users in ANSI (.ans)             on\n"
    "  20  LtnuAsciiFlag         last ten new users in plain text (.bbs)       on\n"
    "  21  LtnuRipFlag           last ten new users in RIPscrip (.rip)         on\n";

// "Files read" from the exclude list on, for the working example's log and templates.
const char kLogAndTemplatesRead[] =
    "  log folder (line 4)       LOGS\\ → {root}/LOGS/: there\n"
    "  callers log (line 4)      LOGS\\callers.log → {root}/LOGS/callers.log: there, 185 bytes\n"
    "  template (line 10)        TEMPLATE\\WELCOME.ANS → {root}/TEMPLATE/WELCOME.ANS: there, 14 "
    "bytes\n"
    "  template (line 11)        TEMPLATE\\WELCOME.ASC → {root}/TEMPLATE/WELCOME.ASC: there, 15 "
    "bytes\n"
    "  template (line 12)        TEMPLATE\\WELCOME.RIP → {root}/TEMPLATE/WELCOME.RIP: there, 13 "
    "bytes\n"
    "  template (line 13)        TEMPLATE\\DROP.ANS → {root}/TEMPLATE/DROP.ANS: there, 11 bytes\n"
    "  template (line 14)        TEMPLATE\\DROP.ASC → {root}/TEMPLATE/DROP.ASC: there, 12 bytes\n"
    "  template (line 15)        TEMPLATE\\DROP.RIP → {root}/TEMPLATE/DROP.RIP: there, 10 bytes\n";

// "Files written" up to the histories, in a directory before its first run.
const char kLockAndHistoriesWritten[] =
    "  lock of the nodes         {root}/Quorvane.lck: not there yet, a run creates it\n"
    "  history, last ten callers {root}/Quorvane.dat: not there yet, a run creates it\n"
    "  history, new users        {root}/Quorvann.dat: not there yet, a run for a new user "
    "creates it\n";

// The screens of the working example before the first run, the personal screens of user 12
// last.
std::string ScreensWritten() {
  std::string rows;
  // Each kind with the runs that create its files, in the listing's order. The bulletins have
  // three renderings each, the notices two and the personal screens three, 11 rows in all.
  const char* const kinds[][2] = {{"LASTTEN", "a run"},
                                  {"LASTNEW", "a run for a new user"},
                                  {"SYSOP", "a run for a new user or a dropped carrier"},
                                  {"12", "a run for a new user or a dropped carrier"}};
  const char* const labels[] = {"last ten callers, ", "last ten new users, ", "sysop's notices, ",
                                "personal screen, user 12"};
  for (int k = 0; k < 4; ++k) {
    const std::vector<std::pair<std::string, std::string>> renderings =
        k == 2 ? std::vector<std::pair<std::string, std::string>>{{"ANSI", "ans"}, {"plain", "bbs"}}
               : std::vector<std::pair<std::string, std::string>>{
                     {"ANSI", "ans"}, {"plain", "bbs"}, {"RIP", "rip"}};
    for (const auto& [name, extension] : renderings) {
      std::string label = std::string(labels[k]) + (k == 3 ? "" : name);
      // The check's own padding worked out again: "last ten new users, plain" has 25 characters
      // and becomes 26 wide, so one space is left before the path.
      label.resize(std::max<size_t>(label.size() + 1, 26), ' ');
      const std::string file = std::string(kinds[k][0]) + "." + extension;
      rows += "  " + label + "SCREENS\\" + file + " → {root}/SCREENS/" + file +
              ": not there yet, " + kinds[k][1] + " creates it\n";
    }
  }
  return rows;
}

TEST(SetupCheck, TheWholeListingOfADirectoryReadsAsItAlwaysHas) {
  const std::string head = kListingHead;
  const std::string settings_to_15 = kSettingsToLine15;
  const std::string settings_from_19 = kSettingsFromLine19;
  const std::string no_drives =
      "\nDrive letters\n  none used: the paths are taken from this directory\n";
  const std::string lines_16_to_18_off =
      "  16  ExcludeFlag           keep the callers in Qvexclud.txt out          off\n"
      "  17  AliasFlag             show callers by their alias                   off\n"
      "  18  LtnuBaseName          base name of the last-ten-new-users bulletin  LASTNEW\n";
  const std::string read_config_and_drop =
      "\nFiles read\n"
      "  configuration             {root}/Quorvane.cfg: there, 223 bytes\n"
      "  drop file                 {root}/Tribbs.sys: there, 99 bytes\n";
  const std::string run_now_head =
      "\nA run now\n"
      "  caller          user 12, JOHN DOE (alias JD), node 1, 2400 bps\n";
  // A known caller changes just the lock, one history and its three screens; other events add rows
  // after these.
  const std::string replaces_last_ten =
      "  writes          {root}/Quorvane.lck (lock taken)\n"
      "                  {root}/Quorvane.dat (replaced)\n"
      "                  {root}/SCREENS/LASTTEN.ans (replaced)\n"
      "                  {root}/SCREENS/LASTTEN.bbs (replaced)\n"
      "                  {root}/SCREENS/LASTTEN.rip (replaced)\n";
  const std::string screen_folder =
      "\nFiles written\n  screen folder (line 3)    SCREENS\\ → {root}/SCREENS/: there, writable\n";

  struct Case {
    const char* name;
    std::function<void(const BbsDir&)> make;
    std::string listing;
    int status;
  } cases[] = {
      {"a known caller's call", [](const BbsDir& d) { SetupHealthy(d); },
       head + settings_to_15 + lines_16_to_18_off + settings_from_19 + no_drives +
           read_config_and_drop +
           "  exclude list              Qvexclud.txt: not read, ExcludeFlag is off\n" +
           kLogAndTemplatesRead + screen_folder + kLockAndHistoriesWritten + ScreensWritten() +
           run_now_head +
           "  callers log     found for 12/22/26: 1 call of this caller, not a new user, no "
           "dropped carrier; 3 calls on the BBS today\n" +
           replaces_last_ten + "\nNo problems found, 0 warnings.\n",
       0},
      {"a new user who dropped carrier, alias and exclude list on",
       [](const BbsDir& d) {
         // Two switches go from NO to YES, one byte longer each, so Quorvane.cfg is 225 bytes
         // instead of 223. The log has another size too, so the listing below gives its two log
         // rows itself and takes only the template rows from kLogAndTemplatesRead. The caller's
         // screens appear twice under "A run now", once for each event.
         d.Setup(ConfigWith({{16, "YES"}, {17, "YES"}}), DropLines{},
                 test::NewUserDroppedEntry("JOHN DOE", kToday, 2));
         d.Write("Qvexclud.txt", "GUEST\r\n");
       },
       head + settings_to_15 +
           "  16  ExcludeFlag           keep the callers in Qvexclud.txt out          on\n"
           "  17  AliasFlag             show callers by their alias                   on\n"
           "  18  LtnuBaseName          base name of the last-ten-new-users bulletin  LASTNEW\n" +
           settings_from_19 + no_drives +
           "\nFiles read\n"
           "  configuration             {root}/Quorvane.cfg: there, 225 bytes\n"
           "  drop file                 {root}/Tribbs.sys: there, 99 bytes\n"
           "  exclude list              {root}/Qvexclud.txt: there, 7 bytes\n"
           "  log folder (line 4)       LOGS\\ → {root}/LOGS/: there\n"
           "  callers log (line 4)      LOGS\\callers.log → {root}/LOGS/callers.log: there, 232 "
           "bytes\n" +
           std::string(kLogAndTemplatesRead)
               .substr(std::string(kLogAndTemplatesRead).find("  template (line 10)")) +
           screen_folder + kLockAndHistoriesWritten + ScreensWritten() + run_now_head +
           "                  shown as JD (AliasFlag is on)\n"
           "  exclude list    holds neither JOHN DOE nor JD\n"
           "  callers log     found for 12/22/26: 1 call of this caller, a new user, dropped "
           "carrier; 2 calls on the BBS today\n" +
           replaces_last_ten +
           "                  {root}/SCREENS/12.ans (welcome screen appended)\n"
           "                  {root}/SCREENS/12.bbs (welcome screen appended)\n"
           "                  {root}/SCREENS/12.rip (welcome screen appended)\n"
           "                  {root}/SCREENS/SYSOP.ans (new-user notice appended)\n"
           "                  {root}/SCREENS/SYSOP.bbs (new-user notice appended)\n"
           "                  {root}/SCREENS/12.ans (dropped-carrier screen appended)\n"
           "                  {root}/SCREENS/12.bbs (dropped-carrier screen appended)\n"
           "                  {root}/SCREENS/12.rip (dropped-carrier screen appended)\n"
           "                  {root}/SCREENS/SYSOP.ans (dropped-carrier notice appended)\n"
           "                  {root}/SCREENS/SYSOP.bbs (dropped-carrier notice appended)\n"
           "                  {root}/Quorvann.dat (replaced)\n"
           "                  {root}/SCREENS/LASTNEW.ans (replaced)\n"
           "                  {root}/SCREENS/LASTNEW.bbs (replaced)\n"
           "                  {root}/SCREENS/LASTNEW.rip (replaced)\n"
           "\nNo problems found, 0 warnings.\n",
       0},
      {"no Quorvane.cfg",
       [](const BbsDir& d) {
         SetupHealthy(d);
         // Without the configuration the settings, drive and written-file sections drop out, yet
         // the drop file is still judged and listed.
         d.Remove("Quorvane.cfg");
       },
       head + "\nFiles read\n"
              "  configuration             {root}/Quorvane.cfg: not there\n"
              "  drop file                 {root}/Tribbs.sys: there, 99 bytes\n"
              "  (the other files are known once Quorvane.cfg can be read)\n"
              "\nA run now\n"
              "  stops at once: Quorvane.cfg cannot be read\n"
              "\nproblem: Quorvane.cfg is not there (looked for {root}/Quorvane.cfg); write it "
              "here: 21 lines, listed in quorvane(1)\n"
              "1 problem found, 0 warnings.\n",
       1},
      {"no Tribbs.sys, the screens on a missing drive folder, a switch that reads Y",
       [](const BbsDir& d) {
         // The size stays 223: the longer folder adds 5 bytes, "Y" for "YES" takes 2 away and NONE
         // for LASTNEW takes 3. QVNOWHERE must not exist at the root of the machine that runs the
         // test. Four files follow the missing folder: LASTTEN.ans, LASTTEN.rip, SYSOP.ans and
         // SYSOP.bbs; the plain bulletin is off, the new-user screens are not written and the
         // personal ones have no user number.
         SetupHealthy(d, ConfigWith({{3, "C:\\QVNOWHERE\\"}, {7, "Y"}, {18, "NONE"}}));
         d.Remove("Tribbs.sys");
       },
       head +
           Replaced(Replaced(settings_to_15, "SCREENS\\\n", "C:\\QVNOWHERE\\\n"),
                    "(.bbs)         on\n", "(.bbs)         off (reads \"Y\")\n") +
           "  16  ExcludeFlag           keep the callers in Qvexclud.txt out          off\n"
           "  17  AliasFlag             show callers by their alias                   off\n"
           "  18  LtnuBaseName          base name of the last-ten-new-users bulletin  not "
           "written\n" +
           settings_from_19 +
           "\nDrive letters\n  C:  is / (QUORVANE_DRIVE_C is not set)\n"
           "\nFiles read\n"
           "  configuration             {root}/Quorvane.cfg: there, 223 bytes\n"
           "  drop file                 {root}/Tribbs.sys: not there\n"
           "  exclude list              Qvexclud.txt: not read, ExcludeFlag is off\n" +
           kLogAndTemplatesRead +
           "\nFiles written\n"
           "  screen folder (line 3)    C:\\QVNOWHERE\\ → /QVNOWHERE/: does not exist\n" +
           kLockAndHistoriesWritten +
           "  last ten callers, ANSI    C:\\QVNOWHERE\\LASTTEN.ans: the folder /QVNOWHERE/ does "
           "not exist\n"
           "  last ten callers, plain   off (line 7 (LtcAsciiFlag))\n"
           "  last ten callers, RIP     C:\\QVNOWHERE\\LASTTEN.rip: the folder /QVNOWHERE/ does "
           "not exist\n"
           "  last ten new users, ANSI  not written: line 18 (LtnuBaseName) is NONE\n"
           "  last ten new users, plain not written: line 18 (LtnuBaseName) is NONE\n"
           "  last ten new users, RIP   not written: line 18 (LtnuBaseName) is NONE\n"
           "  sysop's notices, ANSI     C:\\QVNOWHERE\\SYSOP.ans: the folder /QVNOWHERE/ does not "
           "exist\n"
           "  sysop's notices, plain    C:\\QVNOWHERE\\SYSOP.bbs: the folder /QVNOWHERE/ does not "
           "exist\n"
           "  personal screens          C:\\QVNOWHERE\\<user number>.ans .bbs .rip, appended to "
           "(the user number comes from Tribbs.sys)\n"
           "\nA run now\n"
           "  stops after the configuration: the drop file Tribbs.sys cannot be read\n"
           "\nproblem: the drop file Tribbs.sys is not there (looked for {root}/Tribbs.sys); the "
           "BBS writes it when a call ends: have the BBS run Quorvane in the folder where it "
           "leaves its drop file\n"
           "problem: line 3 (ScreenDir) \"C:\\QVNOWHERE\\\": the folder /QVNOWHERE/ does not exist "
           "(drive C: is / because QUORVANE_DRIVE_C is not set); create it or correct line 3 (4 "
           "other paths above lead through it and follow from this)\n"
           "warning: line 7 (LtcAsciiFlag) reads \"Y\", which is off: only YES (any letter case) "
           "switches it on; write YES or NO\n"
           "2 problems found, 1 warning.\n",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    c.make(dir);
    const CheckResult r = Check(dir);
    EXPECT_EQ(r.status, c.status);
    // The root is filled in only here, since it is known once the directory has been made.
    EXPECT_EQ(r.text, Rooted(c.listing, dir.root()));
  }
}

}  // namespace
}  // namespace quorvane
