// Crashes (a power cut, a kernel panic) at every point of a call that quorvane --serve
// answers: the server's own file work (its copy of the request, the answer) and the run it
// makes, recorded together through the file system's observer and crashed at every prefix
// with the model of tests/support/crash_model.h.
//
// The call is a new user's who dropped carrier, the call that changes the most files. In
// every state the request is still there or its answer is (no request is lost without a
// word), an answer there is whole (its header and all its 4017 bytes: QVCALL never shows
// half a screen), an answer there stands for the run's files done whole, and the run's files
// keep what every crashed run must keep. At every crash point a new server starts on one
// state of each way the call's files can be found there (which of the request, the
// server's copy of it, the answer and the run's record are there), with the call's QVCALL
// still waiting (its heartbeat moves): the call is answered once, and the run's files are
// those of the call done once whole, or, where the server answers that it cannot tell (a
// copy of the request taken, but no record of the run to finish), those of the day without
// the call. A call is never run twice.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "platform/clock.h"
#include "platform/file_observer.h"
#include "serve/dos_bridge.h"
#include "serve/serve.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/call_kinds.h"
#include "tests/support/crash_model.h"
#include "tests/support/text_log.h"

namespace quorvane::test {
namespace {

using std::chrono::milliseconds;

// The crash points at which new servers start on states of that point (spread over the
// call; more than the call has points: all of them).
constexpr size_t kRestarts = 400;

const std::string kNumber = "01A2B3C";
const std::string kRequest = "Q" + kNumber + ".REQ";
const std::string kTaken = "Q" + kNumber + ".RUN";
const std::string kAnswer = "Q" + kNumber + ".ANS";
const std::string kNumberTaken = "Q" + kNumber + ".NUM";

const CallKind& HeavyCall() { return kCallKinds[3]; }  // new user who dropped carrier

// Passes the operations on to the recorder while `on`: the server's start and first look
// are no part of the call.
struct Switched : FileOperationObserver {
  explicit Switched(Recorder* to) : recorder(to) {}
  void Before(const FileOperationEvent& event) override {
    if (on) recorder->Before(event);
  }
  Recorder* recorder;
  bool on = false;
};

// The request as QVCALL writes it, with the drop file of the BBS's caller.
std::string RequestFile(std::uint16_t heartbeat) {
  Request r;
  r.number = kNumber;
  r.heartbeat = heartbeat;
  r.dos_time = TestNow();
  r.drop_state = kDropBytes;
  r.drop_file = DropLines().Text();
  return RequestBytes(r);
}

ServeSettings SettingsFor(const std::string& folder, FileOperationObserver* observer) {
  ServeSettings settings;
  settings.folders = {folder};
  settings.poll = milliseconds(10);
  settings.lock_wait = milliseconds(5000);
  settings.gone_after = milliseconds(3000);
  settings.lone_after = milliseconds(3000);
  settings.drives = [](char) { return std::string(); };
  settings.observer = observer;
  return settings;
}

// The files of the run: all but the server's lock and the bridge's files.
std::map<std::string, std::string> RunFiles(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::string> run;
  for (const auto& [path, bytes] : files) {
    if (path == kServerLockName || ParseBridgeName(path)) continue;
    run.emplace(path, bytes);
  }
  return run;
}

// The files with the seconds of each notice's time of the call ("Time of Call: HH:MM:SS",
// "Time on:    HH:MM:SS") put aside (in ANSI, colour codes come between label and time).
std::map<std::string, std::string> WithoutCallSeconds(std::map<std::string, std::string> files) {
  for (auto& [name, bytes] : files) {
    for (const std::string label : {"Time of Call: ", "Time on: "}) {
      for (size_t at = bytes.find(label); at != std::string::npos; at = bytes.find(label, at + 1)) {
        for (size_t p = at + label.size(); p + 8 <= bytes.size() && p < at + label.size() + 24;
             ++p) {
          if (bytes[p + 2] == ':' && bytes[p + 5] == ':' &&
              std::isdigit(static_cast<unsigned char>(bytes[p])) != 0 &&
              std::isdigit(static_cast<unsigned char>(bytes[p + 6])) != 0) {
            bytes.replace(p + 6, 2, "ss");
            break;
          }
        }
      }
    }
  }
  return files;
}

std::map<std::string, std::string> Files(const BbsDir& dir) {
  const auto snapshot = dir.Snapshot();
  return std::map<std::string, std::string>(snapshot.begin(), snapshot.end());
}

// An answer QVCALL may show: the call's header and every byte of it.
bool WholeAnswer(const std::string& bytes) {
  return bytes.size() == kAnswerSize && bytes.substr(0, 14) == "QVCALL " + kNumber;
}

// The paths whose content differs between `a` and `b`, for messages.
std::string Differences(const std::map<std::string, std::string>& a,
                        const std::map<std::string, std::string>& b) {
  std::set<std::string> paths;
  for (const auto& [path, bytes] : a) paths.insert(path);
  for (const auto& [path, bytes] : b) paths.insert(path);
  std::string text;
  for (const std::string& path : paths) {
    if (Lookup(a, path) != Lookup(b, path)) {
      text += " " + path + " (" + Show(Lookup(a, path)) + ", not " + Show(Lookup(b, path)) + ")";
    }
  }
  return text;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What the bridge's files of a state must be; empty when they are right, else what is
// wrong.
std::string CheckBridge(const std::map<std::string, std::string>& files,
                        const std::map<std::string, std::string>& after_whole) {
  const Content request = Lookup(files, kRequest);
  const Content answer = Lookup(files, kAnswer);
  if (!request && !answer) return "neither the request nor its answer is there";
  if (!answer) return "";
  if (!WholeAnswer(*answer)) return "the answer is there half-written: " + Show(answer);
  if (RunFiles(files) != after_whole) return "the answer is there, the run's files not whole";
  return "";
}

// How a new server finds the call in a state: which of the request, its copy (and that
// copy being written), the answer (and it being written) and the run's record are there.
std::string WayFound(const std::map<std::string, std::string>& state) {
  std::string way;
  for (const std::string& path : {kRequest, kTaken, "Q" + kNumber + ".RUT", kAnswer,
                                  "Q" + kNumber + ".ANT", std::string(kRunRecordFileName)}) {
    way += state.contains(path) ? '1' : '0';
  }
  return way;
}

struct Figures {
  int crash_points = 0;
  std::uint64_t states_checked = 0;
  int restarts = 0;
  int answered_before = 0;  // states holding the answer already
  int finished = 0;         // the new server finished the run from its record
  int unknown = 0;          // a copy of the request, no record: answered as failed
  int served_anew = 0;      // no copy of the request: the call served
};

// A new server on `state`, the call's QVCALL still waiting: the call is answered once and
// never run twice.
void CheckRestart(const std::map<std::string, std::string>& state,
                  const std::set<std::string>& paths,
                  const std::map<std::string, std::string>& after_whole,
                  const std::map<std::string, std::string>& after_none, Figures* figures) {
  BbsDir dir;
  Prepare(dir, HeavyCall());
  for (const std::string& path : paths) {
    if (!state.contains(path)) dir.Remove(path);
  }
  for (const auto& [path, content] : state) dir.Write(path, content);
  dir.MakeDir(kNumberTaken);

  FixedClock clock(TestNow());
  TextLog log;
  Server server(SettingsFor(dir.root(), nullptr), clock, log.Sink());
  ASSERT_NO_THROW(server.Start());
  server.PollOnce();
  dir.Write(kRequest, RequestFile(1));  // its QVCALL still waits
  server.PollOnce();

  ASSERT_TRUE(dir.Exists(kAnswer)) << log.str();
  const std::string answer = dir.Read(kAnswer);
  ASSERT_TRUE(WholeAnswer(answer)) << answer.size() << " bytes";
  const int result = static_cast<unsigned char>(answer[14]);
  const auto files = RunFiles(Files(dir));
  const size_t answers = Count(log.str(), ": call " + kNumber + " of ");
  if (state.contains(kAnswer)) {
    ++figures->answered_before;
    EXPECT_EQ(answer, state.at(kAnswer));
    EXPECT_EQ(answers, 0u) << log.str();
    EXPECT_TRUE(files == after_whole) << "answered, the files are not those of the call";
    // Its QVCALL collects the answer; a copy of the request whose removal the crash undid
    // goes then, with no run.
    dir.Remove(kRequest);
    dir.Remove(kAnswer);
    dir.Remove(kNumberTaken);
    server.PollOnce();
    EXPECT_FALSE(dir.Exists(kTaken)) << log.str();
    EXPECT_EQ(Count(log.str(), ": call " + kNumber + " of "), 0u) << log.str();
    EXPECT_TRUE(RunFiles(Files(dir)) == after_whole);
    return;
  }
  EXPECT_FALSE(dir.Exists(kTaken)) << log.str();
  ASSERT_EQ(answers, 1u) << log.str();
  if (state.contains(kTaken)) {
    EXPECT_NE(log.str().find("cut off by a server that ended"), std::string::npos) << log.str();
    if (result == kResultDone) {
      ++figures->finished;
      // A notice the finishing writes again takes its time from the record's clock, which
      // stood at the record's making: its seconds may fall behind the recorded run's.
      EXPECT_TRUE(WithoutCallSeconds(files) == WithoutCallSeconds(after_whole))
          << "finished, the files are not those of the call:" << Differences(files, after_whole)
          << "\n"
          << log.str();
    } else {
      ++figures->unknown;
      EXPECT_FALSE(state.contains(std::string(kRunRecordFileName))) << log.str();
      EXPECT_TRUE(files == after_whole || files == after_none)
          << "answered as failed, the files are those of neither the day with the call nor "
             "without it: against the call"
          << Differences(files, after_whole) << "; against the day without it"
          << Differences(files, after_none) << "; the state held" << Differences(state, {}) << "\n"
          << log.str();
    }
    return;
  }
  ++figures->served_anew;
  EXPECT_EQ(result, kResultDone) << log.str();
  // A call served anew runs on a clock that ticks on from its request's DOS time: the
  // seconds of its notices' time of call may run past the recorded run's.
  EXPECT_TRUE(WithoutCallSeconds(files) == WithoutCallSeconds(after_whole))
      << "served, the files are not those of the call run once:" << Differences(files, after_whole)
      << "; the state held" << Differences(state, {}) << "\n"
      << log.str();
}

TEST(ServeCrashStates, EveryCrashPointOfAServedCallKeepsItsRequestItsAnswerAndItsFilesWhole) {
  const auto start = std::chrono::steady_clock::now();
  const CallKind& kind = HeavyCall();
  BbsDir dir;
  Prepare(dir, kind);
  Recorder recorder(dir.root());
  Switched observer(&recorder);
  FixedClock clock(TestNow());
  TextLog log;
  Server server(SettingsFor(dir.root(), &observer), clock, log.Sink());
  ASSERT_NO_THROW(server.Start());
  server.PollOnce();
  // QVCALL asks: the number's folder, then the request, on disk before the server looks.
  dir.MakeDir(kNumberTaken);
  dir.Write(kRequest, RequestFile(0));
  const auto snapshot = dir.Snapshot();
  const std::map<std::string, std::string> previous(snapshot.begin(), snapshot.end());
  observer.on = true;
  server.PollOnce();
  observer.on = false;
  ASSERT_NE(log.str().find("call " + kNumber + " of \"JOHN DOE\": completed"), std::string::npos)
      << log.str();
  const auto final_files = Files(dir);
  ASSERT_TRUE(final_files.contains(kAnswer));
  ASSERT_FALSE(final_files.contains(kTaken));
  const std::vector<Operation>& ops = recorder.operations;

  const std::set<std::string> paths = PathsOf(previous, ops);
  ASSERT_TRUE(paths.contains(kTaken)) << "the server took no copy of the request";
  std::map<std::string, std::string> replayed;
  const WholeContents whole = WholeContentsOf(snapshot, previous, ops, &replayed);
  ASSERT_EQ(replayed, final_files) << "the recording does not add up to the call";
  const std::vector<std::string> in_flight = InFlightOf(ops);
  const auto run_previous = RunFiles(previous);
  const auto after_whole = RunFiles(final_files);
  ASSERT_NE(after_whole.at("Quorvann.dat"), run_previous.at("Quorvann.dat"));
  // The day without the call, as a new server that finds nothing to finish leaves it: with
  // the node's lock file, which its look for a record takes (made empty, never removed).
  auto after_none = run_previous;
  after_none.emplace(std::string(kLockFileName), "");
  ASSERT_EQ(Lookup(after_whole, std::string(kLockFileName)), Content(""));

  BbsDir scratch_dir;
  Prepare(scratch_dir, kind);
  for (const std::string& path : paths) scratch_dir.Remove(path);
  Scratch scratch(scratch_dir);

  Figures figures;
  std::mt19937 random(20270103);
  std::vector<std::map<std::string, std::string>> restart_states;
  DiskModel model(snapshot);
  for (size_t point = 0; point <= ops.size(); ++point) {
    if (point > 0) model.Apply(ops[point - 1]);
    std::uint64_t total = 0;
    const auto states = model.CrashStates(random, &total);
    ++figures.crash_points;
    for (size_t s = 0; s < states.size(); ++s) {
      scratch.Set(states[s], paths);
      const auto files = ReadBack(scratch_dir, paths);
      std::string problem = CheckBridge(files, after_whole);
      if (problem.empty()) {
        // The run's files as every crashed run must keep them; after the last operation
        // they are the run's final ones (the bridge's may still change: the server's copy
        // of the request is removed without a sync of its own).
        problem = CheckState(RunFiles(files), run_previous, after_whole, whole, in_flight[point],
                             point == ops.size());
      }
      ++figures.states_checked;
      if (!problem.empty()) {
        const Operation& last = ops[point == 0 ? 0 : point - 1];
        FAIL() << "crash after operation " << point << " of " << ops.size() << " ("
               << FileOperationName(last.kind) << " " << last.path << "), state " << s << " of "
               << states.size() << ": " << problem;
      }
    }
    if (point % std::max<size_t>(1, ops.size() / kRestarts) == 0) {
      // One state of each way the call's files can be found at this point, drawn at
      // random among those of that way.
      std::map<std::string, std::vector<size_t>> ways;
      for (size_t s = 0; s < states.size(); ++s) ways[WayFound(states[s])].push_back(s);
      for (const auto& [way, of_way] : ways) {
        restart_states.push_back(states[of_way[random() % of_way.size()]]);
      }
    }
  }
  for (const auto& state : restart_states) {
    CheckRestart(state, paths, after_whole, after_none, &figures);
    if (HasFailure()) return;
    ++figures.restarts;
  }
  // The sample reaches each way a new server can find the call.
  EXPECT_GT(figures.answered_before, 0);
  EXPECT_GT(figures.finished, 0);
  EXPECT_GT(figures.unknown, 0);
  EXPECT_GT(figures.served_anew, 0);
  std::cout << "[ crash    ] served call: " << figures.crash_points << " crash points, "
            << figures.states_checked << " states checked, " << figures.restarts
            << " new servers started on a state (" << figures.answered_before
            << " found it answered, " << figures.finished << " finished its run, "
            << figures.unknown << " answered it as failed with no record to finish, "
            << figures.served_anew << " served it anew); "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count()
            << " ms\n";
}

}  // namespace
}  // namespace quorvane::test
