// The example day's call 6 (a new user who dropped carrier) killed outright at each of its
// syncs and renames, then call 7: the next run finishes the killed one first, so every
// folder is, byte for byte and with no file left over, that of the day without a kill, or,
// where the kill came before the run's record was on disk, that of the day without call 6's
// run. The same with a second kill while call 7 finishes call 6, and call 7 run again.
//
// Each killed run is a child process (fork) that runs the call in-process and kills itself
// with SIGKILL when its file system is about to sync or rename for the n-th time: nothing
// of its clean-up runs, as nothing does when a BBS machine loses a process that way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "check/setup_check.h"
#include "common/text_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_observer.h"
#include "platform/files.h"
#include "run/error_handlers.h"
#include "run/run_sequence.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/file_faults.h"

#ifndef QUORVANE_SOURCE_DIR
#error "QUORVANE_SOURCE_DIR (the project's source folder) is defined by the build"
#endif

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

const fs::path kExample = fs::path(QUORVANE_SOURCE_DIR) / "examples" / "bbs";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The example day's calls, in their order.
std::vector<fs::path> Calls() {
  std::vector<fs::path> calls;
  for (const auto& entry : fs::directory_iterator(kExample / "calls"))
    calls.push_back(entry.path());
  std::sort(calls.begin(), calls.end());
  return calls;
}

bool IsSyncOrRename(const FileOperationEvent& event) {
  return event.kind == FileOperation::kSyncFile || event.kind == FileOperation::kSyncDir ||
         event.kind == FileOperation::kRename;
}

// Kills the process when the `kill_at`-th sync or rename is about to be done; counts them.
// `finishing_only`: counts only those up to the end of the finishing of a cut-off run (the
// sync of the directory after the cut-off run's record is removed) and stops counting there.
class KillAt : public FileOperationObserver {
 public:
  explicit KillAt(long kill_at, bool finishing_only = false)
      : kill_at_(kill_at), finishing_only_(finishing_only) {}

  void Before(const FileOperationEvent& event) override {
    if (finishing_only_ && finished_) return;
    if (IsSyncOrRename(event) && ++count_ == kill_at_) raise(SIGKILL);
    if (event.kind == FileOperation::kRemove && event.path.ends_with("/Quorvane.jnl")) {
      record_removed_ = true;
    } else if (record_removed_ && event.kind == FileOperation::kSyncDir) {
      finished_ = true;
    }
  }
  long count() const { return count_; }

 private:
  long kill_at_;
  bool finishing_only_;
  bool record_removed_ = false;
  bool finished_ = false;
  long count_ = 0;
};

// The example BBS without its calls, in a folder of its own.
class ExampleBbs {
 public:
  ExampleBbs() : root_(MakeTemporaryDirectory("quorvane-cutoff")) {
    fs::copy(kExample, root_, fs::copy_options::recursive);
    fs::remove_all(fs::path(root_) / "calls");
    fs::remove(fs::path(root_) / "SCREENS" / ".keep");
  }
  explicit ExampleBbs(const ExampleBbs& other) : root_(MakeTemporaryDirectory("quorvane-cutoff")) {
    fs::copy(other.root_, root_, fs::copy_options::recursive);
  }
  ~ExampleBbs() { RemoveDirectoryTree(root_); }
  ExampleBbs& operator=(const ExampleBbs&) = delete;

  // What the BBS leaves for call `n` (1-based): its log entry, its drop file.
  void Prepare(int n) const {
    const fs::path call = Calls().at(static_cast<size_t>(n - 1));
    std::ofstream log(fs::path(root_) / "LOGS" / "callers.log", std::ios::binary | std::ios::app);
    log << ReadFile(call / "entry.log");
    log.close();
    fs::copy_file(call / "Tribbs.sys", fs::path(root_) / "Tribbs.sys",
                  fs::copy_options::overwrite_existing);
  }

  // The run after call `n`, in-process, at that call's own moment of the day.
  RunOutcome Run(int n, FileOperationObserver* observer = nullptr, Console* shown = nullptr) const {
    FileSystem files(
        root_, [](char) { return std::string(); }, observer);
    Console console;
    FixedClock clock(ClockReading{2026, 12, 22, 9 + n / 6, (n % 6) * 10, 7, 25});
    const RunOutcome outcome =
        RunQuorvane(RunPlatform{files, console, clock, std::chrono::milliseconds(60000)});
    if (shown != nullptr) *shown = console;
    return outcome;
  }

  // The run after call `n` in a child process, killed at its `kill_at`-th sync or rename;
  // true when it was killed.
  bool RunKilled(int n, long kill_at, bool finishing_only = false) const {
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
      KillAt killer(kill_at, finishing_only);
      Run(n, &killer);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }

  FinishOutcome FinishOnly() const {
    FileSystem files(root_, [](char) { return std::string(); });
    Console console;
    FixedClock clock(ClockReading{2026, 12, 22, 23, 0, 0, 0});
    return FinishCutOffRun(RunPlatform{files, console, clock, std::chrono::milliseconds(60000)});
  }

  std::string Check() const {
    FileSystem files(root_, [](char) { return std::string(); });
    FixedClock clock(ClockReading{2026, 12, 22, 23, 0, 0, 0});
    TextSink out;
    RunSetupCheck(
        files, [](char) { return std::string(); }, clock, out, "test", root_);
    return out.text();
  }

  void Remove(const std::string& relative) const { fs::remove(fs::path(root_) / relative); }

  Files Snapshot() const {
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (!entry.is_regular_file()) continue;
      files[fs::relative(entry.path(), root_).generic_string()] = ReadFile(entry.path());
    }
    return files;
  }

 private:
  std::string root_;
};

// Where two folders differ, for a failure's message.
std::string Differences(const Files& got, const Files& wanted) {
  std::string out;
  for (const auto& [path, content] : got) {
    auto w = wanted.find(path);
    if (w == wanted.end()) {
      out += " left over: " + path + ";";
    } else if (w->second != content) {
      out += " " + path + " (" + std::to_string(content.size()) + " bytes, wanted " +
             std::to_string(w->second.size()) + ");";
    }
  }
  for (const auto& [path, content] : wanted) {
    if (!got.contains(path)) out += " missing: " + path + ";";
  }
  return out;
}

TEST(FaultInjection, ExampleDayCallSixKilledAtEachSyncAndRenameIsFinishedByCallSeven) {
  constexpr int kKilled = 6;
  ASSERT_GE(Calls().size(), 7u);

  // The day without a kill, and the day in which call 6's run never came.
  ExampleBbs whole_day;
  ExampleBbs without_six;
  long points = 0;
  for (int n = 1; n <= 7; ++n) {
    whole_day.Prepare(n);
    without_six.Prepare(n);
    KillAt counter(0);
    ASSERT_NE(whole_day.Run(n, n == kKilled ? &counter : nullptr).end, RunOutcome::End::kFailed)
        << "call " << n;
    if (n == kKilled) points = counter.count();
    if (n != kKilled) without_six.Run(n);
  }
  const Files whole = whole_day.Snapshot();
  const Files none = without_six.Snapshot();
  ASSERT_NE(whole, none);
  ASSERT_GT(points, 30) << "call 6 syncs and renames fewer times than a new user's call does";

  ExampleBbs before_six;
  for (int n = 1; n < kKilled; ++n) {
    before_six.Prepare(n);
    before_six.Run(n);
  }
  before_six.Prepare(kKilled);

  int like_whole = 0;
  int like_none = 0;
  long second_kills = 0;
  int between_removal_and_rename = 0;
  for (long kill = 1; kill <= points; ++kill) {
    SCOPED_TRACE(::testing::Message()
                 << "call 6 killed at sync or rename " << kill << " of " << points);
    ExampleBbs killed(before_six);
    ASSERT_TRUE(killed.RunKilled(kKilled, kill));
    killed.Prepare(7);
    const bool record_waits = killed.Snapshot().contains("Quorvane.jnl");

    // The kill alone, then call 7.
    {
      ExampleBbs next(killed);
      const RunOutcome outcome = next.Run(7);
      ASSERT_EQ(outcome.end, RunOutcome::End::kCompleted);
      const Files after = next.Snapshot();
      if (after == whole) {
        ++like_whole;
        ASSERT_EQ(outcome.finished_earlier, record_waits ? "LUIS ORTEGA" : "");
      } else {
        ASSERT_EQ(after, none) << "neither day:" << Differences(after, whole);
        ++like_none;
      }
    }

    // Where a rename cannot replace a file (DOS), a replacement removes its target once the
    // temporary file is complete, then renames: killed in between, only the temporary file
    // is there, and the next run puts it in place.
    for (const auto& [path, content] : killed.Snapshot()) {
      if (!record_waits || !path.ends_with(".tmp")) continue;
      const std::string target = path.substr(0, path.rfind('.', path.size() - 5));
      SCOPED_TRACE(::testing::Message() << target << " removed, its temporary file complete");
      ExampleBbs next(killed);
      next.Remove(target);
      ASSERT_EQ(next.Run(7).end, RunOutcome::End::kCompleted);
      const Files after = next.Snapshot();
      ASSERT_EQ(after, whole) << Differences(after, whole);
      ++between_removal_and_rename;
    }

    // A second kill at each sync and rename of call 7's finishing of call 6, then call 7
    // again.
    long finishing = 0;
    if (record_waits) {
      ExampleBbs count(killed);
      KillAt counter(0, true);
      count.Run(7, &counter);
      finishing = counter.count();
    }
    for (long again = 1; again <= finishing; ++again) {
      SCOPED_TRACE(::testing::Message() << "call 7 killed at sync or rename " << again << " of "
                                        << finishing << " of its finishing");
      ExampleBbs next(killed);
      ASSERT_TRUE(next.RunKilled(7, again, true));
      ASSERT_EQ(next.Run(7).end, RunOutcome::End::kCompleted);
      const Files after = next.Snapshot();
      ASSERT_EQ(after, whole) << Differences(after, whole);
      ++second_kills;
    }
  }
  std::cout << "[ cut off  ] call 6 killed at each of its " << points
            << " syncs and renames: " << like_whole << " days as without a kill, " << like_none
            << " as without call 6's run; " << second_kills
            << " second kills while call 7 finished it; " << between_removal_and_rename
            << " replacements cut between the removal of the target and the rename\n";
  EXPECT_GT(like_whole, like_none);
  EXPECT_GT(between_removal_and_rename, 0);
}

// The setup check says what is left of the killed run; the entry point that only finishes
// (no call of its own) finishes it and names its caller; call 7 then makes the whole day.
TEST(FaultInjection, AKilledRunIsShownByTheCheckAndFinishedAlone) {
  ExampleBbs whole_day;
  for (int n = 1; n <= 7; ++n) {
    whole_day.Prepare(n);
    whole_day.Run(n);
  }
  ExampleBbs killed;
  for (int n = 1; n <= 6; ++n) {
    killed.Prepare(n);
    if (n < 6) killed.Run(n);
  }
  // Killed in its welcome screens: after the history and the last-ten-callers screens.
  ASSERT_TRUE(killed.RunKilled(6, 15));
  const std::string check = killed.Check();
  EXPECT_NE(check.find("\nA run cut off\n  Quorvane.jnl: the run for the call of LUIS ORTEGA ("),
            std::string::npos)
      << check;
  EXPECT_NE(check.find("left to do (not noted done): SCREENS\\LASTNEW.rip replaced"),
            std::string::npos)
      << check;
  EXPECT_EQ(check.find("left to do (not noted done): Quorvane.dat"), std::string::npos) << check;

  // A run that ends before it takes the lock (here the excluded caller of call 3 again)
  // leaves the killed run for a later one: nothing changes.
  {
    ExampleBbs excluded(killed);
    excluded.Prepare(3);
    const Files before = excluded.Snapshot();
    EXPECT_EQ(excluded.Run(3).end, RunOutcome::End::kExcluded);
    EXPECT_EQ(excluded.Snapshot(), before);
  }

  const FinishOutcome finished = killed.FinishOnly();
  EXPECT_EQ(finished.end, FinishOutcome::End::kFinished) << finished.detail;
  EXPECT_EQ(finished.caller, "LUIS ORTEGA");
  EXPECT_EQ(killed.FinishOnly().end, FinishOutcome::End::kNothing);
  EXPECT_EQ(killed.Check().find("A run cut off"), std::string::npos);
  killed.Prepare(7);
  const RunOutcome seventh = killed.Run(7);
  EXPECT_EQ(seventh.finished_earlier, "");
  const Files after = killed.Snapshot();
  EXPECT_EQ(after, whole_day.Snapshot()) << Differences(after, whole_day.Snapshot());
}

// Counts the operations that may fail before the node lock is taken, and those from then
// to the end of the finishing of a cut-off run.
class FinishingOperations : public FileOperationObserver {
 public:
  void Before(const FileOperationEvent& event) override {
    if (done_ || !event.may_fail) return;
    if (!locked_) {
      ++before_;
      locked_ = event.kind == FileOperation::kLock;
      return;
    }
    ++count_;
    if (event.kind == FileOperation::kRemove && event.path.ends_with("/Quorvane.jnl")) {
      removed_ = true;
    } else if (removed_ && event.kind == FileOperation::kSyncDir) {
      done_ = true;
    }
  }
  long before() const { return before_; }
  long count() const { return count_; }

 private:
  bool locked_ = false;
  bool removed_ = false;
  bool done_ = false;
  long before_ = 0;
  long count_ = 0;
};

// Each operation of call 7's finishing of the killed call 6 made to fail in turn: the run
// fails through the handler in force (the history file's), and, as after any failure,
// the record is gone and no temporary file is left; the next call goes through.
TEST(FaultInjection, AFailureWhileFinishingIsTheRunsFailure) {
  ExampleBbs killed;
  for (int n = 1; n <= 6; ++n) {
    killed.Prepare(n);
    if (n < 6) killed.Run(n);
  }
  ASSERT_TRUE(killed.RunKilled(6, 13));
  ASSERT_TRUE(killed.Snapshot().contains("Quorvane.jnl"));
  killed.Prepare(7);
  FinishingOperations counter;
  {
    ExampleBbs count(killed);
    count.Run(7, &counter);
  }
  ASSERT_GT(counter.count(), 10);
  const std::string record = killed.Snapshot().at("Quorvane.jnl");
  int record_kept = 0;
  for (FailureKind kind : {FailureKind::kOther, FailureKind::kMissingFile}) {
    for (long n = counter.before() + 1; n <= counter.before() + counter.count(); ++n) {
      SCOPED_TRACE(::testing::Message()
                   << "operation " << n - counter.before() << " of the finishing's "
                   << counter.count() << " failing as "
                   << (kind == FailureKind::kOther ? "other" : "missing"));
      ExampleBbs next(killed);
      FaultAt fault(n, kind);
      Console shown;
      ASSERT_EQ(next.Run(7, &fault, &shown).end, RunOutcome::End::kFailed);
      const std::string_view message = kHistoryHandler.Message(kind);
      std::string row20;
      for (size_t i = 0; i < message.size(); ++i) {
        const ConsoleCell& cell =
            shown.At(20 + static_cast<int>((1 + i) / 80), static_cast<int>((1 + i) % 80) + 1);
        row20.push_back(static_cast<char>(cell.byte));
        ASSERT_EQ(cell.colour, 20);
      }
      ASSERT_EQ(row20, message);
      const Files after = next.Snapshot();
      // A record that could not even be read stays, untouched, for the next run, with the
      // temporary files it names.
      const bool kept = after.contains("Quorvane.jnl");
      if (kept) {
        ASSERT_EQ(after.at("Quorvane.jnl"), record) << "a record was finished in part and kept";
        ++record_kept;
      }
      ASSERT_FALSE(after.contains("Quorvane.jnt"));
      for (const auto& [path, content] : after) {
        ASSERT_FALSE(!kept && path.ends_with(".tmp")) << path;
      }
      next.Prepare(8);
      ASSERT_EQ(next.Run(8).end, RunOutcome::End::kCompleted);
      for (const auto& [path, content] : next.Snapshot()) {
        ASSERT_FALSE(path.ends_with(".tmp") || path == "Quorvane.jnl") << path;
      }
    }
  }
  // Only the reading of the record itself: its open, its reads and its close.
  EXPECT_LE(record_kept, 2 * 4);
}

}  // namespace
}  // namespace quorvane::test