// Crashes (a power cut, a kernel panic) at every point of a run: what the disk may hold
// afterwards is built in a scratch directory, state by state, and every state must keep
// each file whole.
//
// A run of each kind of call is recorded through the file system's observer, every
// operation that changes the disk with its bytes. Every prefix of those operations is a
// crash point. At a crash point the disk holds what was made durable, and of the rest
// whatever this model allows (that of the "All File Systems Are Not Created Equal" study,
// for the file systems a BBS runs on):
//   - a new directory entry (a file created, a rename, a removal) is there once its
//     directory was synced; before that it may or may not be, each one on its own;
//   - file data not yet synced may be missing, or kept up to any 512-byte boundary, and
//     the file's size may run ahead of its data (the gap reads as zeros).
// In every state each history and bulletin must be its previous or its new content, a
// bulletin new only with its history new; each personal screen and notice file must be its
// previous content, that content cut at its Ctrl-Z, or that plus the run's whole copy or
// notice, except the one file whose append is in flight at that point; and after the last
// operation every file must be its final content. On a sample of the states the next call
// then runs and completes: it finishes what the crashed run left (the run's record of its
// work is on disk before its first change), so that the files are those of the crashed run
// done whole and then the next call, or of the next call alone.
// Some of those next calls are crashed in turn while they finish the crashed run, and the next
// call run once more on what that leaves: the files are again those of the crashed run done
// whole and then the next call.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "platform/file_observer.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/call_kinds.h"
#include "tests/support/crash_model.h"

namespace quorvane {
namespace {

using test::BbsDir;
using test::CallKind;
using test::ConfigLines;
using test::DropLines;
using test::HistoryPattern;
using test::kCallKinds;
using test::RunResult;

using test::Content;
using test::DiskModel;
using test::Lookup;
using test::Operation;
using test::Prepare;
using test::ReadBack;
using test::Recorder;
using test::Scratch;
using test::kAllStatesBelow;
using test::kAppended;

// The crash points at which the next call runs on one of the states, for each kind of call
// (spread over the run; more than a run has points: all of them).
constexpr int kNextCalls = 1000;
// Of the next calls that finish the crashed run, every this many crash again while at it.
constexpr int kSecondCrashEvery = 30;
// Of their crash points, every this many (the first and the last always).
constexpr size_t kSecondCrashStride = 3;

struct Figures {
  int crash_points = 0;
  std::uint64_t states_checked = 0;
  int sampled_points = 0;
  int next_calls = 0;
  int finishing = 0;       // next calls that found the crashed run's record
  int second_crashes = 0;  // states of a second crash while finishing, run again
};

// A BBS directory holding the files of `state`, with the next call, a new user who drops
// carrier (user 13), left by the BBS when `next_call` (else the state holds it already).
void SetUpState(const BbsDir& dir, const std::map<std::string, std::string>& state,
                const CallKind& kind, bool next_call) {
  Prepare(dir, kind);
  for (const auto& file : kAppended) dir.Remove(file.path);
  for (const auto& [path, content] : state) dir.Write(path, content);
  if (!next_call) return;
  DropLines drop;
  drop[1] = "13";
  drop[2] = "NEXT CALLER";
  dir.Write("Tribbs.sys", drop.Text());
  dir.Append("LOGS/callers.log", test::NewUserDroppedEntry("NEXT CALLER", test::TestLogDate(), 13));
}

// The files after the next call run on `state` (which holds the call already unless
// `next_call`).
std::map<std::string, std::string> NextCallOn(const std::map<std::string, std::string>& state,
                                              const CallKind& kind, RunResult* shown,
                                              bool next_call = true) {
  BbsDir dir;
  SetUpState(dir, state, kind, next_call);
  *shown = dir.Run();
  const auto after = dir.Snapshot();
  return std::map<std::string, std::string>(after.begin(), after.end());
}

// A second crash while the next call finishes the crashed run: the next call is recorded on
// `crashed`, and at crash points spread over its finishing (up to the sync that makes the
// removal of the crashed run's record durable) one state is built and the next call runs
// again on it: the files are those of the crashed run done whole and then the next call. Returns
// how many states were run.
int CheckSecondCrash(const std::map<std::string, std::string>& crashed, const CallKind& kind,
                     const std::map<std::string, std::string>& after_whole, std::mt19937& random) {
  BbsDir dir;
  SetUpState(dir, crashed, kind, true);
  const auto snapshot = dir.Snapshot();
  Recorder recorder(dir.root());
  dir.Run(test::TestNow(), 60000, &recorder);
  const std::vector<Operation>& ops = recorder.operations;
  size_t end = 0;
  bool removed = false;
  for (size_t i = 0; i < ops.size() && end == 0; ++i) {
    if (ops[i].kind == FileOperation::kRemove && ops[i].path == kRunRecordFileName) removed = true;
    if (removed && ops[i].kind == FileOperation::kSyncDir) end = i + 1;
  }
  EXPECT_GT(end, 0u) << "the next call did not finish the crashed run";
  int runs = 0;
  DiskModel model(snapshot);
  for (size_t point = 0; point <= end; ++point) {
    if (point > 0) model.Apply(ops[point - 1]);
    if (point % kSecondCrashStride != 0 && point != end) continue;
    std::uint64_t total = 0;
    const auto states = model.CrashStates(random, &total);
    if (states.empty()) continue;
    RunResult r;
    const auto files = NextCallOn(states[random() % states.size()], kind, &r, false);
    EXPECT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
    for (const auto& [path, content] : files) {
      EXPECT_EQ(Content(content), Lookup(after_whole, path))
          << path << " differs after a second crash at point " << point << " of " << end;
    }
    for (const auto& [path, content] : after_whole) {
      EXPECT_TRUE(files.contains(path)) << path << " is missing after a second crash";
    }
    if (::testing::Test::HasFailure()) return runs;
    ++runs;
  }
  return runs;
}

// The next call run on a crash state: it completes, and the files are those of the next
// call after the crashed run done whole, or (where the crash came before the run's record
// was on disk) after no such run at all: the crashed run is finished first, each of its
// steps once, and nothing of it is left over.
void CheckNextCall(const std::map<std::string, std::string>& crashed, const CallKind& kind,
                   const std::map<std::string, std::string>& after_whole,
                   const std::map<std::string, std::string>& after_none) {
  RunResult r;
  const auto files = NextCallOn(crashed, kind, &r);
  ASSERT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
  if (files == after_whole || files == after_none) return;
  const auto& closest =
      crashed.contains(std::string(kRunRecordFileName)) ? after_whole : after_none;
  for (const auto& [path, content] : files) {
    const Content wanted = Lookup(closest, path);
    ASSERT_EQ(Content(content), wanted) << path << " differs after the next call";
  }
  for (const auto& [path, content] : closest) {
    ASSERT_TRUE(files.contains(path)) << path << " is missing after the next call";
  }
}

void CheckCallKind(const CallKind& kind, Figures* figures) {
  BbsDir dir;
  Prepare(dir, kind);
  const auto snapshot = dir.Snapshot();
  const std::map<std::string, std::string> previous(snapshot.begin(), snapshot.end());
  Recorder recorder(dir.root());
  RunResult r = dir.Run(test::TestNow(), 60000, &recorder);
  ASSERT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
  const auto after = dir.Snapshot();
  const std::map<std::string, std::string> final_files(after.begin(), after.end());
  const std::vector<Operation>& ops = recorder.operations;

  // The paths any state may hold, and the model's view of the run, checked against the
  // disk: what the recording says the run did is what it did.
  const std::set<std::string> paths = test::PathsOf(previous, ops);
  std::map<std::string, std::string> replayed;
  const test::WholeContents whole = test::WholeContentsOf(snapshot, previous, ops, &replayed);
  ASSERT_EQ(replayed, final_files) << "the recording does not add up to the run";
  if (kind.new_user) {
    ASSERT_NE(final_files.at("Quorvann.dat"), previous.at("Quorvann.dat"));
  }

  // The append in flight at each point: from its first write to its close.
  const std::vector<std::string> in_flight = test::InFlightOf(ops);

  // The scratch directory starts with its folders only; each state writes its files.
  BbsDir scratch_dir;
  Prepare(scratch_dir, kind);
  for (const std::string& path : paths) scratch_dir.Remove(path);
  Scratch scratch(scratch_dir);

  std::mt19937 random(20261222);
  std::vector<std::map<std::string, std::string>> next_call_states;
  DiskModel model(snapshot);
  for (size_t point = 0; point <= ops.size(); ++point) {
    if (point > 0) model.Apply(ops[point - 1]);
    std::uint64_t total = 0;
    const auto states = model.CrashStates(random, &total);
    ++figures->crash_points;
    if (total >= kAllStatesBelow) ++figures->sampled_points;
    for (size_t s = 0; s < states.size(); ++s) {
      scratch.Set(states[s], paths);
      const auto files = ReadBack(scratch_dir, paths);
      const std::string problem =
          test::CheckState(files, previous, final_files, whole, in_flight[point], point == ops.size());
      ++figures->states_checked;
      if (!problem.empty()) {
        const Operation& last = ops[point == 0 ? 0 : point - 1];
        FAIL() << kind.name << ": crash after operation " << point << " of " << ops.size() << " ("
               << FileOperationName(last.kind) << " " << last.path << "), state " << s << " of "
               << states.size() << ": " << problem;
      }
    }
    // One state of each point taken, for the next call.
    if (point % std::max<size_t>(1, ops.size() / kNextCalls) == 0 && !states.empty()) {
      next_call_states.push_back(states[random() % states.size()]);
    }
  }
  RunResult shown;
  const auto after_whole = NextCallOn(final_files, kind, &shown);
  const auto after_none = NextCallOn(previous, kind, &shown);
  int second_crashes = 0;
  for (const auto& state : next_call_states) {
    CheckNextCall(state, kind, after_whole, after_none);
    if (::testing::Test::HasFatalFailure()) return;
    ++figures->next_calls;
    if (!state.contains(std::string(kRunRecordFileName))) continue;
    ++figures->finishing;
    // A few of them crash again while finishing.
    if (figures->finishing % kSecondCrashEvery == 1) {
      figures->second_crashes += CheckSecondCrash(state, kind, after_whole, random);
      if (::testing::Test::HasFailure()) return;
      ++second_crashes;
    }
  }
  EXPECT_GT(second_crashes, 0);
}

TEST(CrashStates, EveryCrashPointLeavesEveryFileWhole) {
  const auto start = std::chrono::steady_clock::now();
  for (const CallKind& kind : kCallKinds) {
    SCOPED_TRACE(kind.name);
    Figures figures;
    CheckCallKind(kind, &figures);
    if (HasFatalFailure()) return;
    std::cout << "[ crash    ] " << kind.name << ": " << figures.crash_points << " crash points, "
              << figures.states_checked << " states checked (" << figures.sampled_points
              << " points sampled), " << figures.next_calls << " next calls run ("
              << figures.finishing << " of them finishing the crashed run first; "
              << figures.second_crashes << " states of a second crash while finishing run again)\n";
  }
  std::cout << "[ crash    ] "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count()
            << " ms in all\n";
}

}  // namespace
}  // namespace quorvane
