// The real program killed outright (SIGKILL; TerminateProcess on Windows) at random points of its
// run: the histories and the bulletins are always whole, a left-over temporary file is never taken
// for a result, and the next run first finishes the killed one (each of its steps once, its
// temporary files removed), then goes through with its own call.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"
#include "tests/support/checks.h"
#include "tests/support/program.h"

namespace quorvane::test {
namespace {

// Bytes after the tenth record: enough that a kill lands while they are copied.
constexpr size_t kCarriedBytes = 20 * 1024 * 1024;
constexpr int kRounds = 40;
constexpr int kSignalRounds = 24;

// The carried-over bytes: a pattern whose period (251) lines up with no record length.
std::string CarriedPattern(unsigned char seed) {
  std::string out(kCarriedBytes, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char>(seed + (i % 251) * 7);
  }
  return out;
}

// One history file: its record length, the first ten records before the run, the
// carried-over pattern, and where the caller's name and town stand in a record.
struct History {
  const char* path;
  size_t record_length;
  size_t from_offset;
  std::string carried;
  std::string records;  // the first ten records as they were last seen

  size_t head() const { return 10 * record_length; }

  // Whether `now` holds either `records` unchanged or `records` shifted by one with
  // the caller in front; the carried-over bytes must be there byte for byte either way.
  // Sets `shifted` to tell which.
  ::testing::AssertionResult Check(const std::string& now, const std::string& name,
                                   const std::string& from, bool* shifted) const {
    if (now.size() != head() + carried.size()) {
      return ::testing::AssertionFailure() << path << " is " << now.size() << " bytes";
    }
    if (now.compare(head(), std::string::npos, carried) != 0) {
      return ::testing::AssertionFailure() << path << " lost bytes after the tenth record";
    }
    const std::string first = now.substr(0, head());
    if (first == records) {
      *shifted = false;
      return ::testing::AssertionSuccess();
    }
    *shifted = true;
    if (first.compare(record_length, std::string::npos, records, 0, head() - record_length) != 0) {
      return ::testing::AssertionFailure() << path << ": records 2-10 are not the old 1-9";
    }
    if (first.compare(0, 18, name) != 0 || first.compare(from_offset, 18, from) != 0) {
      return ::testing::AssertionFailure() << path << ": record 1 is not the caller";
    }
    return ::testing::AssertionSuccess();
  }
};

// Each bulletin screen with the line it ends with.
struct Screen {
  const char* path;
  std::string last_line;
};

// Rounds of a killed run followed by a normal one. Each round's run gets the next of
// `endings`. SIGKILL (TerminateProcess on Windows) cannot be caught, so such a run may leave a
// temporary file behind; an ending signal (SIGTERM, SIGINT, SIGHUP) is held while an append or a
// rename is in flight, removes the temporary file, and ends the run by that signal, so its appends
// are whole too and nothing is left behind.
void KillAtRandomPoints(const std::vector<Ending>& endings, int rounds) {
  BbsDir dir;
  ConfigLines config;
  DropLines drop;
  drop[1] = "215";
  drop[2] = "NEW CALLER";
  // Entries for today and tomorrow, so a run that passes midnight still finds its call.
  dir.Setup(config, drop,
            NewUserEntry("NEW CALLER", LogDate(0), 14) + NewUserEntry("NEW CALLER", LogDate(1), 1));
  const std::string name = "NEW CALLER        ";
  // Each run comes from a town of its own, so its record tells it from the others; the
  // record holds the town filled out to 18 characters.
  auto set_town = [&](const std::string& town) {
    drop[9] = town;
    dir.Write("Tribbs.sys", drop.Text());
    return town + std::string(18 - town.size(), ' ');
  };

  History histories[] = {
      {"Quorvane.dat", 56, 28, CarriedPattern(1), std::string(560, 'c')},
      {"Quorvann.dat", 52, 18, CarriedPattern(2), std::string(520, 'n')},
  };
  for (History& h : histories) dir.Write(h.path, h.records + h.carried);

  const Screen screens[] = {
      {"SCREENS/LASTTEN.ans", Bytes("{ESC}[0m{ESC}[255D\r\n")},
      {"SCREENS/LASTTEN.bbs", Bytes("\r\n{CD*78}\r\n")},
      {"SCREENS/LASTTEN.rip", Bytes("\r\n!|#|#|#\r\n")},
      {"SCREENS/LASTNEW.ans", Bytes("{ESC}[0m{ESC}[255D\r\n")},
      {"SCREENS/LASTNEW.bbs", Bytes("\r\n{CD*77}\r\n")},
      {"SCREENS/LASTNEW.rip", Bytes("\r\n!|#|#|#\r\n")},
  };
  const char* const appended[] = {"SCREENS/215.ans", "SCREENS/215.bbs", "SCREENS/215.rip",
                                  "SCREENS/SYSOP.ans", "SCREENS/SYSOP.bbs"};
  const std::string output = dir.Path("run-output.txt");
  // What one whole run adds to each appended file (its template copy or its notice).
  std::vector<std::string> whole_addition(std::size(appended));
  // The size of each appended file after the last normal run: a killed run may leave an
  // append cut short after it, which the next run cuts back before writing it again.
  std::vector<size_t> whole_before(std::size(appended));

  // How long the program takes, measured on the normal runs; each round's kill falls
  // within the length of the run before it.
  std::chrono::steady_clock::duration run_length{};
  // A normal run: it succeeds and puts the caller in front of both histories. When a killed
  // run's record waits (`killed_from`: that run's town), it finishes that run first, so a
  // history the killed run had not yet replaced gains the killed run's caller too, behind
  // this run's.
  auto normal_run = [&](int round, const std::string& killed_from = "") {
    const std::string from = set_town("Normal run " + std::to_string(round));
    const bool finishing = dir.Exists("Quorvane.jnl");
    std::vector<std::string> appended_before;
    for (const char* path : appended) {
      appended_before.push_back(dir.Exists(path) ? dir.Read(path) : std::string());
    }
    const auto start = std::chrono::steady_clock::now();
    Process run = StartProgram(QUORVANE_BINARY, dir.root(), output);
    const ProgramEnd end = WaitFor(run);
    run_length = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(end.ExitedWith(0)) << end;
    const std::string shown = dir.Read("run-output.txt");
    ASSERT_EQ(shown.find("ERROR"), std::string::npos) << shown;
    ASSERT_NE(shown.find("Done making Last Ten New Users Screen for Test BBS"), std::string::npos)
        << shown;
    ASSERT_EQ(shown.find("Finished the call of NEW CALLER") != std::string::npos, finishing)
        << shown;
    ASSERT_FALSE(dir.Exists("Quorvane.jnl"));
    for (History& h : histories) {
      const std::string now = dir.Read(h.path);
      if (finishing && !killed_from.empty() &&
          h.records.compare(h.from_offset, 18, killed_from) != 0) {
        // The killed run's caller comes in first, then this run's in front of it.
        ASSERT_EQ(now.compare(h.record_length + h.from_offset, 18, killed_from), 0)
            << h.path << " did not gain the killed run's caller";
        ASSERT_EQ(now.compare(2 * h.record_length, h.head() - 2 * h.record_length, h.records, 0,
                              h.head() - 2 * h.record_length),
                  0)
            << h.path << ": records 3-10 are not the old 1-8";
        ASSERT_EQ(now.compare(0, 18, name), 0) << h.path << ": record 1 is not the caller";
        ASSERT_EQ(now.compare(h.from_offset, 18, from), 0)
            << h.path << ": record 1 is not the caller";
        ASSERT_EQ(now.size(), h.head() + h.carried.size()) << h.path;
        ASSERT_EQ(now.compare(h.head(), std::string::npos, h.carried), 0)
            << h.path << " lost bytes after the tenth record";
      } else {
        bool shifted = false;
        ASSERT_TRUE(h.Check(now, name, from, &shifted));
        ASSERT_TRUE(shifted) << h.path << " did not gain the caller";
      }
      h.records = now.substr(0, h.head());
    }
    for (size_t i = 0; i < std::size(appended); ++i) {
      const std::string now = dir.Read(appended[i]);
      ASSERT_GT(now.size(), appended_before[i].size()) << appended[i];
      ASSERT_TRUE(now.starts_with(appended_before[i].substr(
          0, finishing ? std::min(appended_before[i].size(), whole_before[i]) : std::string::npos)))
          << appended[i];
      if (!finishing) whole_addition[i] = now.substr(appended_before[i].size());
      whole_before[i] = now.size();
    }
  };

  normal_run(-1);
  if (::testing::Test::HasFatalFailure()) return;
  std::chrono::steady_clock::duration total_run_length{};

  std::mt19937 random(20261222);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  int killed = 0;
  int finished_first = 0;
  int left_temporary = 0;
  int histories_shifted = 0;
  for (int round = 0; round < rounds; ++round) {
    const Ending ending = endings[static_cast<size_t>(round) % endings.size()];
    SCOPED_TRACE(::testing::Message() << "round " << round);
    std::vector<std::string> appended_before;
    for (const char* path : appended) appended_before.push_back(dir.Read(path));

    // The kills are spread over the whole length of a run, a stretch of it a round.
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        run_length * ((round + within(random)) / rounds));
    const std::string from = set_town("Killed run " + std::to_string(round));
    const std::string killed_from = from + std::string(18 - from.size(), ' ');
    Process run = StartProgram(QUORVANE_BINARY, dir.root());
    std::this_thread::sleep_for(delay);
    End(run, ending);
    const ProgramEnd end = WaitFor(run);
    if (end.ended_by) {
      ASSERT_EQ(*end.ended_by, ending) << end;
      ++killed;
    } else {
      ASSERT_TRUE(end.ExitedWith(0)) << end;
      ++finished_first;
    }

    for (History& h : histories) {
      const std::string now = dir.Read(h.path);
      bool shifted = false;
      ASSERT_TRUE(h.Check(now, name, from, &shifted));
      if (shifted) ++histories_shifted;
      h.records = now.substr(0, h.head());
    }
    for (const Screen& screen : screens) {
      const std::string now = dir.Read(screen.path);
      ASSERT_TRUE(now.ends_with(screen.last_line)) << screen.path << " is cut short";
    }
    for (size_t i = 0; i < std::size(appended); ++i) {
      const std::string now = dir.Read(appended[i]);
      ASSERT_TRUE(now.starts_with(appended_before[i])) << appended[i];
      if (ending == Ending::kKill || now == appended_before[i]) continue;
      // A copy is the template's bytes every time; a notice differs only in its values.
      const std::string added = now.substr(appended_before[i].size());
      const std::string& whole = whole_addition[i];
      if (std::string(appended[i]).find("SYSOP") == std::string::npos) {
        ASSERT_EQ(added, whole) << appended[i] << " holds a partial copy";
      } else {
        ASSERT_TRUE(added.starts_with(whole.substr(0, 40)) &&
                    added.ends_with(whole.substr(whole.size() - 40)))
            << appended[i] << " holds a partial notice";
      }
    }
    const std::vector<std::string> temporaries = TemporaryFiles(dir.root());
    if (!temporaries.empty()) ++left_temporary;
    if (ending != Ending::kKill) {
      ASSERT_EQ(temporaries, std::vector<std::string>{}) << "an ending signal left them";
    }

    // The next run goes through with whatever the killed one left behind.
    normal_run(round, killed_from);
    if (::testing::Test::HasFatalFailure()) return;
    total_run_length += run_length;
    // It finished the killed run, whose temporary files it knew and removed.
    ASSERT_EQ(TemporaryFiles(dir.root()), std::vector<std::string>{});
    ASSERT_FALSE(dir.Exists("Quorvane.jnt"));
  }
  std::cout << "[ kill     ] " << rounds << " rounds, a normal run taking "
            << std::chrono::duration_cast<std::chrono::milliseconds>(total_run_length).count() /
                   rounds
            << " ms on average: " << killed << " killed, " << finished_first
            << " finished before the kill, " << left_temporary
            << " left a temporary file (killed mid-write), " << histories_shifted
            << " history files already replaced when killed\n";
  ::testing::Test::RecordProperty("rounds", rounds);
  ::testing::Test::RecordProperty("killed", killed);
  ::testing::Test::RecordProperty("left_temporary", left_temporary);
}

TEST(KillTest, KilledRunsLeaveWholeFiles) { KillAtRandomPoints({Ending::kKill}, kRounds); }

TEST(KillTest, EndingSignalsLeaveWholeFilesAndNoTemporary) {
  if (!CanEnd(Ending::kTerminate)) GTEST_SKIP() << "no ending signals can be sent here";
  KillAtRandomPoints({Ending::kTerminate, Ending::kInterrupt, Ending::kHangUp}, kSignalRounds);
}

}  // namespace
}  // namespace quorvane::test
