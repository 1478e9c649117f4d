// The plan of a run against the run itself: for each kind of call, the files that the plan
// (and so the setup check's "A run now") says a run writes are exactly those that the run
// then replaces or appends to, in that order; where a step fails, both end there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "check/setup_check.h"
#include "common/caller_record.h"
#include "common/file_names.h"
#include "common/texts.h"
#include "inputs/bulletin_config.h"
#include "inputs/callers_log.h"
#include "inputs/drop_file.h"
#include "inputs/run_inputs.h"
#include "inputs/run_plan.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane::test {
namespace {

// Records the files a run changes, by host path, in the order it first changes them: a
// replacement when its temporary file is renamed over it, an append at its first write.
class ChangedFiles : public FileOperationObserver {
 public:
  void Before(const FileOperationEvent& operation) override {
    if (!operation.may_fail) return;
    if (operation.kind == FileOperation::kRename) Note(std::string(operation.target));
    if (operation.kind == FileOperation::kWrite) {
      const std::string path(operation.path);
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tmp") != 0) Note(path);
    }
  }
  std::vector<std::string> paths;

 private:
  void Note(const std::string& path) {
    // The run's record of its own work (written before its first change, removed at its
    // end) is no file of the call's.
    for (std::string_view record : {kRunRecordFileName, kRunRecordTempFileName}) {
      if (path.ends_with("/" + std::string(record))) return;
    }
    if (paths.empty() || paths.back() != path) paths.push_back(path);
  }
};

// What the plan of a run in `dir` is, from its own inputs read as a run reads them.
struct Planned {
  std::vector<std::string> written;  // host paths, the lock left out
  bool runs = false;                 // the run gets as far as the plan
  RunPlan plan;
};

// No console and no handlers: only what the run reads, read as it reads it.
class Unobserved : public RunInputsObserver {
 public:
  void Reading(HandlerId, const RunInputs&) override {}
  void ExcludeChecked(const RunInputs&) override {}
};

Planned PlanOf(const BbsDir& dir) {
  FileSystem fs(dir.root());
  FixedClock clock(TestNow());
  Planned planned;
  RunInputs read;
  Unobserved unobserved;
  if (ReadRunInputs(fs, clock, read, unobserved) != Gate::kPlanned) return planned;
  const BulletinConfig& config = read.config;
  const CallerInfo& caller = read.caller;
  const LogScanResult& scan = read.scan;
  planned.runs = true;
  planned.plan = PlanRun(config, caller, scan);
  for (const PlanStep& step : planned.plan.steps) {
    if (step.kind == StepKind::kLock) continue;
    planned.written.push_back(fs.Inspect(step.path).host_path);
  }
  return planned;
}

// The host paths that "A run now" of the setup check names, and whether it says the run
// stops on the way.
struct Told {
  std::vector<std::string> written;
  bool stops = false;
};

Told CheckOf(const BbsDir& dir) {
  FileSystem fs(dir.root());
  FixedClock clock(TestNow());
  TextSink out;
  RunSetupCheck(
      fs, [](char) { return std::string(); }, clock, out, "test", dir.root());
  Told told;
  std::istringstream lines(out.text());
  bool in_run_now = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "A run now") in_run_now = true;
    if (!in_run_now || line.size() < 18 || line.rfind("  ", 0) != 0) continue;
    const std::string text = line.substr(18);
    if (line.rfind("  writes", 0) != 0 && line.rfind(std::string(18, ' '), 0) != 0) continue;
    if (text.rfind("stops", 0) == 0) {
      told.stops = true;
      continue;
    }
    const size_t how = text.rfind(" (");
    if (how == std::string::npos || text.find("lock taken") != std::string::npos) continue;
    if (text.rfind("shown as", 0) == 0) continue;
    told.written.push_back(text.substr(0, how));
  }
  return told;
}

struct Call {
  const char* name;
  std::vector<std::pair<int, std::string>> config;  // the lines changed
  std::function<std::string()> log;
  std::function<void(const BbsDir&)> change;  // what else differs in the directory
  bool completes;                             // the run carries out its whole plan
};

std::vector<Call> Calls() {
  const std::string today = TestLogDate();
  auto known = [today] { return KnownCallerEntry("JOHN DOE", today, 3); };
  auto fresh = [today] { return NewUserEntry("JOHN DOE", today, 4); };
  auto dropped = [today] { return DropCarrierEntry("JOHN DOE", today, 5); };
  auto both = [today] { return NewUserDroppedEntry("JOHN DOE", today, 6); };
  auto nothing = [](const BbsDir&) {};
  return {
      {"known caller", {}, known, nothing, true},
      {"new user", {}, fresh, nothing, true},
      {"dropped carrier", {}, dropped, nothing, true},
      {"new user who dropped carrier", {}, both, nothing, true},
      {"excluded caller",
       {{16, "YES"}},
       both,
       [](const BbsDir& d) { d.Write("Qvexclud.txt", "JOHN DOE\r\n"); },
       true},
      {"no calls today",
       {},
       [] { return KnownCallerEntry("JOHN DOE", "12/21/26", 3); },
       nothing,
       true},
      {"ANSI off", {{6, "NO"}, {19, "NO"}}, both, nothing, true},
      {"plain off", {{7, "NO"}, {20, "no"}}, both, nothing, true},
      {"RIP off", {{8, "NO"}, {21, ""}}, both, nothing, true},
      {"a template NONE", {{11, "NONE"}, {15, "none"}}, both, nothing, true},
      {"new users' bulletin NONE", {{18, "NONE"}}, fresh, nothing, true},
      {"a missing template",
       {},
       both,
       [](const BbsDir& d) { d.Remove("TEMPLATE/DROP.ASC"); },
       false},
      {"a read-only screen",
       {},
       both,
       [](const BbsDir& d) {
         d.Write("SCREENS/LASTNEW.bbs", "old\r\n");
         std::filesystem::permissions(d.Path("SCREENS/LASTNEW.bbs"),
                                      std::filesystem::perms::owner_read);
       },
       false},
  };
}

// The dispatch's facts as slot 1 of the caller history reads them after the run: a new
// user when its plain New cell upper-cased is "Y", a dropped carrier likewise.
void ExpectSlotOneAgrees(const BbsDir& dir, const RunPlan& plan) {
  const std::string history = dir.Read("Quorvane.dat");
  ASSERT_GE(history.size(), kCallerRecordLength);
  const CallerRecord slot1 = DecodeCallerRecord(history.substr(0, kCallerRecordLength));
  EXPECT_EQ(UpperCase(PlainCells(slot1).New) == "Y", plan.new_user);
  EXPECT_EQ(UpperCase(PlainCells(slot1).DropCarrier) == "Y", plan.dropped_carrier);
}

TEST(PlanMatchesRun, TheFilesPlannedAndCheckedAreTheFilesARunWrites) {
  for (const Call& call : Calls()) {
    SCOPED_TRACE(call.name);
    BbsDir dir;
    ConfigLines config;
    for (const auto& [line, text] : call.config) config[line] = text;
    dir.Setup(config, DropLines{}, call.log());
    call.change(dir);
    const Planned planned = PlanOf(dir);
    const Told told = CheckOf(dir);
    ChangedFiles changed;
    dir.Run(TestNow(), 60000, &changed);

    // What the check names is what the run wrote, up to where the check says it stops.
    EXPECT_EQ(told.written, changed.paths);
    EXPECT_EQ(told.stops, !call.completes);
    if (!planned.runs) {
      EXPECT_TRUE(changed.paths.empty());
      continue;
    }
    if (call.completes) {
      EXPECT_EQ(planned.written, changed.paths);
    } else {
      // The run ends at a step of its plan: what it wrote is the plan up to that step.
      ASSERT_LT(changed.paths.size(), planned.written.size());
      EXPECT_EQ(std::vector<std::string>(
                    planned.written.begin(),
                    planned.written.begin() + static_cast<long>(changed.paths.size())),
                changed.paths);
    }
    ExpectSlotOneAgrees(dir, planned.plan);
  }
}

}  // namespace
}  // namespace quorvane::test
