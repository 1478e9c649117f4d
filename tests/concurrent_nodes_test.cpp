// Several nodes running the real program at once: on one working directory they take
// turns, each run gaining the history exactly one whole entry; on directories of their
// own that share a ScreenDir their notices never mix and their bulletins stay whole.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"
#include "tests/support/checks.h"
#include "tests/support/host.h"
#include "tests/support/program.h"
#include "tests/support/screen_lines.h"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

// The first test writes the counts 8 and 2 out literally, for the new and the surviving records of
// a ten-record history, and the second gives its extra caller the number 409, so raising or
// lowering this means changing those as well.
constexpr int kNodes = 8;

// `text` must not be longer than `width`: the subtraction is unsigned, so a longer text would wrap
// round to a huge count and make the string constructor throw. "ROUND 0 CALLER" has 14 characters
// and gets 4 spaces at width 18.
std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

// A caller of these tests, as its drop file gives it.
struct Caller {
  // Also the base name of the caller's personal screens and the key of the notice counts, so it
  // has to differ between callers.
  std::string number;
  std::string name;
  std::string from;
  // Picks the kind of log entry, and in the first test whether the new-user history and the
  // notices must grow or stay untouched.
  bool new_user;

  // The alias is derived from the number, so a notice that mixes lines of two callers shows it
  // there too. Lines not set here keep what DropLines gives them, which is why NewUserNotice can
  // expect the same birthdate and phone number for everyone.
  DropLines Drop(int node) const {
    DropLines drop;
    drop[1] = number;
    drop[2] = name;
    drop[9] = from;
    drop[11] = std::to_string(node);
    drop[19] = "AKA " + number;
    return drop;
  }
  // Its log entries of today and tomorrow, so a run that passes midnight finds its call.
  std::string LogEntries() const {
    auto entry = new_user ? NewUserEntry : KnownCallerEntry;
    return entry(name, LogDate(0), 7) + entry(name, LogDate(1), 1);
  }
};

// A line a notice must have: exactly `text`, or `text` followed by `value_length` bytes
// of a value read from the clock.
struct NoticeLine {
  std::string text;
  // Zero asks for an exact match. Otherwise only the length of the value is compared, so the test
  // need not know at which second a node read the clock.
  size_t value_length = 0;
};

// The new-user notice of `caller` in its ANSI (20 lines) or plain (18 lines) form.
std::vector<NoticeLine> NewUserNotice(const Caller& caller, bool ansi) {
  const std::string rule = ansi ? Bytes("{ESC}[0;34m{CD*78}") : Bytes("{CD*78}");
  // Both forms put the label in the same column: the ANSI one moves the cursor twelve places
  // right, the plain one writes twelve spaces.
  const std::string indent = ansi ? Bytes("{ESC}[12C{ESC}[33m") : Bytes("{SP*12}");
  // Switches colour between label and value; being empty in the plain form, it lets both forms
  // share the lines below.
  const std::string value = ansi ? Bytes("{ESC}[37m") : "";
  std::vector<NoticeLine> lines;
  if (ansi) {
    lines.push_back({Bytes("{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m")});
    lines.push_back({Bytes("{ESC}[0;1;30mQuorvane Bulletin Maker{ESC}[36CQuorvane ver 3.00")});
    lines.push_back({rule});
    lines.push_back({Bytes("{ESC}[12C{ESC}[1;36mThe Following User is a New User on  Test BBS")});
    lines.push_back({rule});
    lines.push_back({Bytes("{ESC}[12C{ESC}[1;33mDate on: {ESC}[37m"), 10});
  } else {
    lines.push_back({Bytes("Quorvane Bulletin Maker{SP*36}Quorvane ver 3.00")});
    lines.push_back({rule});
    lines.push_back({Bytes("{SP*12}The Following User is a New User on  Test BBS")});
    lines.push_back({rule});
    lines.push_back({Bytes("{SP*12}Date on: "), 10});
  }
  // The twelve lines from here to the second rule are common to both forms. With six before and
  // two after them the ANSI notice has 20 lines, with five and one the plain notice has 18;
  // ReadNotices relies on these totals.
  lines.push_back({indent + "Time of Call: " + value, 8});
  lines.push_back({indent + "User Number:  " + value + caller.number});
  lines.push_back({indent + "User Name:    " + value + Padded(caller.name, 18)});
  lines.push_back({indent + "User Alias:   " + value + "AKA " + caller.number});
  lines.push_back({indent + "User Password: " + value + "********"});
  lines.push_back({indent + "User Birthdate: " + value + "01/02/70"});
  lines.push_back({indent + "User Security Level: " + value + " 10 "});
  lines.push_back({indent + "User Phone Number: " + value + "555-123-4567"});
  lines.push_back({indent + "Calling From: " + value + Padded(caller.from, 18)});
  lines.push_back({indent + "User Baud Rate: " + value + "2400"});
  lines.push_back({rule});
  lines.push_back({rule});
  if (ansi) {
    lines.push_back({Bytes("{ESC}[1;37m@MORE@")});
    lines.push_back({Bytes("{ESC}[0m{ESC}[255D")});
  } else {
    lines.push_back({"@MORE@"});
  }
  return lines;
}

// Reads `text` as new-user notices of the callers in `callers`, one after the other,
// each complete and in order; counts them by user number into `counts`.
::testing::AssertionResult ReadNotices(const std::string& text, bool ansi,
                                       const std::vector<Caller>& callers,
                                       std::map<std::string, int>* counts) {
  const std::vector<std::string> lines = SplitLines(text);  // a line without CR LF fails
  const size_t length = ansi ? 20 : 18;
  // Zero-based place of the "User Number" line, which follows the time of call: index 7 after the
  // six ANSI heading lines, 6 after the five plain ones. It must move along with any change to
  // NewUserNotice.
  const size_t number_line = ansi ? 7 : 6;
  // Having no lines at all passes this check and leaves the counts as they were, so the tests
  // compare the counts as well.
  if (lines.size() % length != 0) {
    return ::testing::AssertionFailure() << lines.size() << " lines are no whole notices";
  }
  for (size_t first = 0; first < lines.size(); first += length) {
    const Caller* caller = nullptr;
    for (const Caller& c : callers) {
      // The label is part of the match, so a number that is merely the tail of another one cannot
      // be taken for it.
      if (lines[first + number_line].ends_with(
              "User Number:  " + std::string(ansi ? Bytes("{ESC}[37m") : "") + c.number)) {
        caller = &c;
      }
    }
    if (caller == nullptr) {
      return ::testing::AssertionFailure()
             << "notice at line " << first + 1 << " has no known caller";
    }
    // The number line alone decides whose notice this is; every other line must then fit that same
    // caller, so a line slipped in from another node's notice is caught by its name, alias or
    // town, or by being out of place.
    const std::vector<NoticeLine> expected = NewUserNotice(*caller, ansi);
    for (size_t i = 0; i < length; ++i) {
      const std::string& line = lines[first + i];
      const NoticeLine& want = expected[i];
      // The prefix fixes the known text and the size the clock value: the plain date line has 21
      // bytes of text and 10 of date, so it must be 31 bytes long.
      if (!line.starts_with(want.text) || line.size() != want.text.size() + want.value_length) {
        return ::testing::AssertionFailure() << "line " << i + 1 << " of the notice at line "
                                             << first + 1 << " is \"" << line << "\"";
      }
    }
    // Counts are added to what the map already holds, so the tests pass an empty map for each
    // reading.
    ++(*counts)[caller->number];
  }
  return ::testing::AssertionSuccess();
}

// Each bulletin screen: how it begins, how it ends and how many lines it has.
struct Screen {
  const char* name;
  std::string first;
  // Where it starts with CR LF, the closing line is matched from its very beginning, not just by
  // its tail.
  std::string last;
  size_t lines;
};

// The names carry no folder: the first test puts "SCREENS/" before them, the second reads them
// straight from the shared directory.
const Screen kScreens[] = {
    {"LASTTEN.ans", Bytes("{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m\r\n"),
     Bytes("\r\n{ESC}[0m{ESC}[255D\r\n"), 23},
    {"LASTTEN.bbs", "Quorvane Bulletin Creator", Bytes("\r\n{CD*78}\r\n"), 19},
    {"LASTTEN.rip", "!|*|c00|S0107|c08|@010TQuorvane Bulletin Creator", "\r\n!|#|#|#\r\n", 23},
    {"LASTNEW.ans", Bytes("{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m\r\n"),
     Bytes("\r\n{ESC}[0m{ESC}[255D\r\n"), 20},
    {"LASTNEW.bbs", "Quorvane Bulletin Creator", Bytes("\r\n{CD*77}\r\n"), 17},
    {"LASTNEW.rip", "!|*|c00|S0107|c08|@010KQuorvane Bulletin Creator", "\r\n!|#|#|#\r\n", 22},
};

::testing::AssertionResult ScreenIsWhole(const Screen& screen, const std::string& text) {
  size_t lines = 0;
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  // Two writers overlapping would upset the start, the end or the line count. Which callers a
  // bulletin lists is not compared here.
  if (!text.starts_with(screen.first) || !text.ends_with(screen.last) || lines != screen.lines) {
    return ::testing::AssertionFailure()
           << screen.name << " is not whole (" << text.size() << " bytes, " << lines << " lines)";
  }
  return ::testing::AssertionSuccess();
}

// Waits for the run and checks that it ended normally and showed no error.
::testing::AssertionResult Finished(Process& run, const std::string& output) {
  // The output file is read only after the process has ended, so it holds all that the run wrote.
  const ProgramEnd end = WaitFor(run);
  if (!end.ExitedWith(0)) return ::testing::AssertionFailure() << "run ended: " << end;
  std::ifstream in(output, std::ios::binary);
  const std::string shown{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // An exit code of 0 is not enough: the closing message must be there too, and the whole output
  // is shown when it is not.
  if (shown.find("ERROR") != std::string::npos ||
      shown.find("Done Making The Last Ten Callers Screen") == std::string::npos) {
    return ::testing::AssertionFailure() << shown;
  }
  return ::testing::AssertionSuccess();
}

// `n` counts from zero: length 56 and `n` 2 give bytes 112 to 167. substr throws when the start
// lies past the end, so the tests assert the history's size first.
std::string Record(const std::string& history, size_t length, size_t n) {
  return history.substr(n * length, length);
}

// Each round has one caller whom all eight runs process, so the result does not depend on which
// run gets the lock first. What a round leaves is the starting point the next one is compared
// with.
TEST(ConcurrentNodes, RunsOnOneDirectoryTakeTurns) {
  constexpr int kRounds = 4;
  BbsDir dir;
  std::vector<Caller> callers;
  std::string log;
  for (int round = 0; round < kRounds; ++round) {
    const std::string n = std::to_string(round);
    // Rounds 1 and 3 have new users. Each round has a number of its own, so a caller's personal
    // screens hold only the copies made in that round.
    callers.push_back({"30" + n, "ROUND " + n + " CALLER", "Town " + n, round % 2 == 1});
    log += callers.back().LogEntries();
  }
  dir.Setup(ConfigLines{}, callers[0].Drop(1), log);
  // Ten records of 56 bytes, and below ten of 52, filled with one letter each, so that old records
  // are easy to tell from those the runs insert.
  std::string callers_before(560, 'p');
  std::string new_users_before(520, 'q');
  dir.Write("Quorvane.dat", callers_before);
  dir.Write("Quorvann.dat", new_users_before);
  dir.Write("SCREENS/SYSOP.ans", "old notices\r\n");
  dir.Write("SCREENS/SYSOP.bbs", "old notices\r\n");
  // Only the directory is resolved, since canonical throws for a path that does not exist and the
  // lock file may not be there yet.
  const fs::path lock_path = fs::canonical(dir.root()) / "Quorvane.lck";

  for (int round = 0; round < kRounds; ++round) {
    const Caller& caller = callers[round];
    SCOPED_TRACE(caller.name);
    dir.Write("Tribbs.sys", caller.Drop(1).Text());
    const std::string ansi_before = dir.Read("SCREENS/SYSOP.ans");
    const std::string plain_before = dir.Read("SCREENS/SYSOP.bbs");

    // The lock is held here while all eight runs start, so they queue up behind it.
    LockedFile lock(lock_path.string());
    ASSERT_TRUE(lock.ok());
    std::vector<Process> runs;
    std::vector<std::string> outputs;
    for (int k = 0; k < kNodes; ++k) {
      // The runs share a working directory, so each needs an output file of its own.
      outputs.push_back(dir.Path("run-" + std::to_string(k) + ".txt"));
      runs.push_back(StartProgram(QUORVANE_BINARY, dir.root(), outputs.back()));
    }
    // One deadline for all eight runs together, not twenty seconds for each. Once it has passed,
    // the loops stop waiting and the lock is released all the same.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (const Process& run : runs) {
      while (!HasOpen(run, lock_path.string()) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    // Must come before the wait for the runs, which cannot finish while they queue for this lock.
    lock.Close();
    for (int k = 0; k < kNodes; ++k) ASSERT_TRUE(Finished(runs[k], outputs[k])) << "run " << k;

    const std::string callers_now = dir.Read("Quorvane.dat");
    ASSERT_EQ(callers_now.size(), 560u);
    // Newest records come first. The name is in bytes 0 to 17, the town in 28 to 45 and the
    // new-user flag in byte 46.
    for (size_t n = 0; n < 8; ++n) {
      const std::string record = Record(callers_now, 56, n);
      EXPECT_EQ(record.substr(0, 18), Padded(caller.name, 18)) << "record " << n + 1;
      EXPECT_EQ(record.substr(28, 18), Padded(caller.from, 18)) << "record " << n + 1;
      EXPECT_EQ(record[46], caller.new_user ? 'Y' : 'N') << "record " << n + 1;
    }
    // Eight insertions move the old records down by 448 bytes, so old records 1 and 2 become 9 and
    // 10 and the rest drop out. Had one run overwritten another's entry, an old record would turn
    // up as number 8.
    EXPECT_EQ(callers_now.substr(8 * 56), callers_before.substr(0, 2 * 56)) << "records 9-10";
    callers_before = callers_now;

    const std::string new_users_now = dir.Read("Quorvann.dat");
    const std::string ansi_now = dir.Read("SCREENS/SYSOP.ans");
    const std::string plain_now = dir.Read("SCREENS/SYSOP.bbs");
    if (caller.new_user) {
      ASSERT_EQ(new_users_now.size(), 520u);
      for (size_t n = 0; n < 8; ++n) {
        const std::string record = Record(new_users_now, 52, n);
        EXPECT_EQ(record.substr(0, 18), Padded(caller.name, 18)) << "record " << n + 1;
        EXPECT_EQ(record.substr(18, 18), Padded(caller.from, 18)) << "record " << n + 1;
      }
      EXPECT_EQ(new_users_now.substr(8 * 52), new_users_before.substr(0, 2 * 52));
      new_users_before = new_users_now;

      // Fatal on failure, because the substr calls below would throw if a file had become shorter
      // than before.
      ASSERT_TRUE(ansi_now.starts_with(ansi_before));
      ASSERT_TRUE(plain_now.starts_with(plain_before));
      std::map<std::string, int> ansi_counts, plain_counts;
      EXPECT_TRUE(ReadNotices(ansi_now.substr(ansi_before.size()), true, callers, &ansi_counts));
      EXPECT_TRUE(
          ReadNotices(plain_now.substr(plain_before.size()), false, callers, &plain_counts));
      // Comparing whole maps also rules out notices of any other caller, not just a wrong count
      // for this one.
      EXPECT_EQ(ansi_counts, (std::map<std::string, int>{{caller.number, kNodes}}));
      EXPECT_EQ(plain_counts, (std::map<std::string, int>{{caller.number, kNodes}}));
      std::string welcomes[3];
      for (int k = 0; k < kNodes; ++k) {
        welcomes[0] += "welcome ansi\r\n";
        welcomes[1] += "welcome ascii\r\n";
        welcomes[2] += "welcome rip\r\n";
      }
      EXPECT_EQ(dir.Read("SCREENS/" + caller.number + ".ans"), welcomes[0]);
      EXPECT_EQ(dir.Read("SCREENS/" + caller.number + ".bbs"), welcomes[1]);
      EXPECT_EQ(dir.Read("SCREENS/" + caller.number + ".rip"), welcomes[2]);
    } else {
      EXPECT_EQ(new_users_now, new_users_before);
      EXPECT_EQ(ansi_now, ansi_before);
      EXPECT_EQ(plain_now, plain_before);
    }
    for (const Screen& screen : kScreens) {
      if (dir.Exists("SCREENS/" + std::string(screen.name))) {
        EXPECT_TRUE(ScreenIsWhole(screen, dir.Read("SCREENS/" + std::string(screen.name))));
      } else {
        // Round 0 has a known caller and no new user has called yet, so only then may the new-user
        // bulletins be absent. From round 1 on all six must exist.
        EXPECT_TRUE(std::string(screen.name).starts_with("LASTNEW") && round == 0) << screen.name;
      }
    }
    EXPECT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
  }
  std::cout << "[ nodes    ] one directory: " << kRounds << " rounds of " << kNodes
            << " runs queued on the lock\n";
}

// The nodes have separate working directories, so the lock used in the first test does not put
// them in order; here they meet only at the files of the shared ScreenDir.
TEST(ConcurrentNodes, NodesSharingScreenDirNeverMixTheirNotices) {
  constexpr int kRounds = 8;
  BbsDir shared;
  BbsDir nodes[kNodes];
  std::vector<Caller> callers;
  for (int k = 0; k < kNodes; ++k) {
    const std::string n = std::to_string(k + 1);
    callers.push_back({"40" + n, "NODE " + n + " CALLER", "Node " + n + " town", true});
    ConfigLines config;
    // Sends every node's screens to the shared directory itself, which is why they are read below
    // without "SCREENS/".
    config[3] = shared.root() + "/";
    nodes[k].Setup(config, callers[k].Drop(k + 1), callers[k].LogEntries());
  }
  // A ninth node, played by the test: in the first round it is half-way through its
  // notice, holding the file's lock, when the eight others come to theirs.
  const Caller slow{"409", "NODE 9 CALLER", "Node 9 town", true};
  // Added after the loop, so that callers[k] still belongs to nodes[k] while ReadNotices also
  // recognises the ninth node's notice.
  callers.push_back(slow);
  std::string slow_notice[2];
  {
    const std::vector<NoticeLine> lines = NewUserNotice(slow, true);
    for (size_t i = 0; i < lines.size(); ++i) {
      // The cut falls after the tenth line, the alias, so a node that does not wait would write
      // its notice into the middle of this one. Zeros stand in for date and time, of which only
      // the length is checked.
      slow_notice[i < 10 ? 0 : 1] +=
          lines[i].text + std::string(lines[i].value_length, '0') + "\r\n";
    }
  }
  const fs::path ansi_path = fs::canonical(shared.root()) / "SYSOP.ans";

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    // The sysop's DOS editor leaves an end-of-file mark, which the first append of the
    // round cuts off; every other node appends after the notice of the one before it.
    shared.Append("SYSOP.ans", "\x1A");
    shared.Append("SYSOP.bbs", "\x1A");
    // Held by pointer so that the lock outlives the block that takes it and stays empty in later
    // rounds.
    std::unique_ptr<LockedFile> held;
    if (round == 0) {
      held = std::make_unique<LockedFile>(ansi_path.string());
      ASSERT_TRUE(held->ok());
      ASSERT_TRUE(held->Truncate(0));  // the end-of-file mark, cut as a node cuts it
      ASSERT_TRUE(held->Append(slow_notice[0]));
    }
    std::vector<Process> runs;
    for (int k = 0; k < kNodes; ++k) {
      runs.push_back(StartProgram(QUORVANE_BINARY, nodes[k].root(), nodes[k].Path("run.txt")));
    }
    if (held) {
      // Every node has come to the notification file (or, not waiting for the lock,
      // gone past it); then the ninth node ends its notice, leaving an end-of-file mark
      // that the next node must find.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (const Process& run : runs) {
        // A run that has already ended will never have the file open, so without the HasEnded
        // check the loop would last until the deadline.
        while (!HasOpen(run, ansi_path.string()) && !HasEnded(run) &&
               std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
      // If the next node left this mark in place, it would stand at the head of that node's first
      // line and ReadNotices would reject the notice.
      ASSERT_TRUE(held->Append(slow_notice[1] + "\x1A"));
      held->Close();
    }
    for (int k = 0; k < kNodes; ++k) {
      ASSERT_TRUE(Finished(runs[k], nodes[k].Path("run.txt"))) << "node " << k + 1;
    }

    const int runs_so_far = round + 1;
    std::map<std::string, int> ansi_counts, plain_counts;
    // The whole file is read each round, not just what was added, so notices of earlier rounds
    // must survive too. In the third round that is 3 from each of eight nodes plus the ninth's
    // one: 25 notices, 500 ANSI lines.
    ASSERT_TRUE(ReadNotices(shared.Read("SYSOP.ans"), true, callers, &ansi_counts));
    ASSERT_TRUE(ReadNotices(shared.Read("SYSOP.bbs"), false, callers, &plain_counts));
    std::map<std::string, int> expected;
    for (int k = 0; k < kNodes; ++k) expected[callers[k].number] = runs_so_far;
    // Compared before the ninth caller is added to `expected`, because the test wrote that notice
    // to the ANSI file only.
    EXPECT_EQ(plain_counts, expected);
    expected[slow.number] = 1;
    EXPECT_EQ(ansi_counts, expected);
    for (const Screen& screen : kScreens) {
      EXPECT_TRUE(ScreenIsWhole(screen, shared.Read(screen.name)));
    }
    for (int k = 0; k < kNodes; ++k) {
      SCOPED_TRACE(callers[k].name);
      std::string welcome;
      // Only this node's runs append to the screen with its number, one copy per round.
      for (int r = 0; r < runs_so_far; ++r) welcome += "welcome ansi\r\n";
      EXPECT_EQ(shared.Read(callers[k].number + ".ans"), welcome);
      const std::string history = nodes[k].Read("Quorvane.dat");
      ASSERT_EQ(history.size(), 560u);
      // The history holds ten records, so the limit matters only if kRounds is raised above ten.
      // Records older than the test's own runs are not looked at.
      for (int n = 0; n < std::min(runs_so_far, 10); ++n) {
        EXPECT_EQ(Record(history, 56, n).substr(0, 18), Padded(callers[k].name, 18));
      }
      EXPECT_EQ(TemporaryFiles(nodes[k].root()), std::vector<std::string>{});
    }
    EXPECT_EQ(TemporaryFiles(shared.root()), std::vector<std::string>{});
  }
  std::cout << "[ nodes    ] shared ScreenDir: " << kRounds << " rounds of " << kNodes
            << " nodes at once, " << kRounds * kNodes
            << " notices of theirs in each notification file\n";
}

}  // namespace
}  // namespace quorvane::test
