#include "run/run_sequence.h"

#include <map>

#include "callers/caller_history.h"
#include "callers/ltc_screens.h"
#include "common/history_file.h"
#include "common/texts.h"
#include "events/events.h"
#include "inputs/run_inputs.h"
#include "inputs/run_plan.h"
#include "newusers/ltnu_screens.h"
#include "newusers/new_user_history.h"
#include "platform/ascii.h"
#include "run/run_record.h"

namespace quorvane {
namespace {

// The run's side of reading its inputs: each read under its own handler, the exclude
// check's console lines, and what has been read kept in the run's state as it is read (a
// failed read shows what came before it).
class RunReads : public RunInputsObserver {
 public:
  explicit RunReads(RunState& run) : run_(run) {}
  void Reading(HandlerId handler, const RunInputs& so_far) override {
    Keep(so_far);
    if (handler == HandlerId::kExcludeList) run_.status.ShowExcludeCheck();
    run_.Install(handler);
  }
  void ExcludeChecked(const RunInputs& read) override {
    if (read.exclude_line) {
      run_.status.ShowExcluded(*read.exclude_line);
    } else {
      run_.status.ShowNotExcluded(read.caller.UserName);
    }
  }
  void Keep(const RunInputs& read) {
    run_.config = read.config;
    run_.caller = read.caller;
  }

 private:
  RunState& run_;
};

// The multi-node lock, held until the run ends.
void TakeLock(RunState& run, const PlanStep& step) {
  // Stored in the run state and not in a local, so that the lock outlives this step and still
  // covers the steps after it.
  run.history_lock = LockFile::Acquire(run.files(), step.path, run.platform.lock_wait);
  if (!run.history_lock) {
    // The third argument is a text of its own for the screen, which ShowFailure prefers to the
    // installed handler's message.
    throw RunFailure(FailureKind::kOther, step.path + " is held by another node",
                     std::string(kBusyMessage));
  }
}

bool OfCallers(const PlanStep& step) { return step.bulletin == Bulletin::kLastTenCallers; }

void ReplaceHistory(RunState& run, const PlanStep& step) {
  if (OfCallers(step)) {
    run.callers = UpdateCallerHistory(run.files(), step.path, run.newest);
  } else {
    run.new_users = UpdateNewUserHistory(run.files(), step.path, run.callers[0]);
  }
}

void ReplaceScreen(RunState& run, const PlanStep& step) {
  const std::string screen = OfCallers(step)
                                 ? LtcScreen(*step.rendering, run.callers,
                                             LtcScreenValues{run.config.BbsName, run.today_text,
                                                             run.caller.TotalCallsToday})
                                 : LtnuScreen(*step.rendering, run.new_users, run.config.BbsName);
  ReplaceWholeFile(run.files(), step.path, screen);
}

void AppendEventScreen(RunState& run, const PlanStep& step) {
  AppendTemplate(run.files(), step.template_path, run.caller.UserNumber, step.path);
  run.status.ShowTemplateCopied(*step.event, *step.rendering, run.callers[0].Name);
}

void AppendEventNotice(RunState& run, const PlanStep& step) {
  AppendNotice(run.files(), step.path, *step.event, *step.rendering,
               NoticeValuesOf(run.config, run.caller, run.callers[0]), run.clock());
}

void CarryOut(RunState& run, const PlanStep& step) {
  switch (step.kind) {
    case StepKind::kLock:
      return TakeLock(run, step);
    case StepKind::kReplaceHistory:
      return ReplaceHistory(run, step);
    case StepKind::kReplaceScreen:
      return ReplaceScreen(run, step);
    case StepKind::kAppendTemplate:
      return AppendEventScreen(run, step);
    case StepKind::kAppendNotice:
      return AppendEventNotice(run, step);
  }
}

// The console lines that close a phase.
void EndPhase(RunState& run, Phase phase) {
  switch (phase) {
    case Phase::kCallerHistory:
      run.status.ShowLastTenCallersDone(run.config.BbsName, run.caller.TotalCallsToday);
      return;
    case Phase::kNewUserBulletin:
      if (!SaysNone(BaseNameLine(Bulletin::kLastTenNewUsers), run.config.LtnuBaseName)) {
        run.status.ShowLastTenNewUsersDone(run.config.BbsName);
      }
      return;
    case Phase::kNewUserEvent:
    case Phase::kDropCarrierEvent:
      return;
  }
}

// ---- the run's record, and the finishing of a run cut off ----

const std::string kRecord(kRunRecordFileName);

// A history's checksum: of its first ten records (all that a replacement changes) and its
// size. Empty when it cannot be looked at; `exists` tells whether the file is there.
std::optional<std::uint64_t> HistoryChecksum(FileSystem& fs, const PlanStep& step, bool* exists) {
  const size_t length = OfCallers(step) ? kCallerRecordLength : kNewUserRecordLength;
  const auto look = LookAtContent(fs, step.path, 10 * length);
  *exists = look && look->exists;
  if (!look) return std::nullopt;
  return ContentChecksum(look->bytes) ^ (look->size * 0x2545F4914F6CDD1Dull);
}

// One text for each file that two steps may append to: its host path with the letter case
// folded, as a path found in another case leads to the same file (one created by the first
// of two steps is found by the second).
std::string FileKey(FileSystem& fs, const std::string& dos_path) {
  return UpperCase(fs.Inspect(dos_path).host_path);
}

// What a step's file is before the run changes anything, for the run's record.
std::vector<StepFacts> FactsOf(FileSystem& fs, const RunPlan& plan) {
  std::vector<StepFacts> facts(plan.steps.size());
  std::map<std::string, bool> appended;  // files already appended to by an earlier step
  for (size_t n = 0; n < plan.steps.size(); ++n) {
    const PlanStep& step = plan.steps[n];
    StepFacts& f = facts[n];
    switch (step.kind) {
      case StepKind::kLock:
        break;
      case StepKind::kReplaceHistory:
        f.checksum = HistoryChecksum(fs, step, &f.existed);
        break;
      case StepKind::kReplaceScreen:
        f.existed = fs.Inspect(step.path).kind == PathFacts::Kind::kRegular;
        break;
      case StepKind::kAppendTemplate:
      case StepKind::kAppendNotice: {
        const std::string file = FileKey(fs, step.path);
        if (!appended[file]) f.append_at = AppendPositionOf(fs, step.path);
        appended[file] = true;
        break;
      }
    }
  }
  return facts;
}

// Before the run's first change: the caller's record takes its time from the clock, and
// what the run is to do goes to disk whole (a temporary file synced and renamed into
// place, its directory synced).
void BeginRecord(RunState& run, const RunPlan& plan, const LogScanResult& scan) {
  const ClockReading now = run.clock().Now();
  run.newest = NewestCallerRecord(run.caller, IsOn(run.config.AliasFlag), now);
  RunRecord record;
  record.process_id = run.files().temporary_id();
  record.config = run.config;
  record.caller = run.caller;
  record.caller.Password.clear();
  record.scan = scan;
  record.today_text = run.today_text;
  record.clock = now;
  record.steps = FactsOf(run.files(), plan);
  ReplacementFile out(run.files(), HostPath{run.files().ResolveForWrite(kRecord)},
                      HostPath{run.files().ResolveForWrite(std::string(kRunRecordTempFileName))});
  out.Write(EncodeRunRecord(record));
  out.Commit();
  run.own_record = true;
}

void NoteDone(RunState& run, size_t step) {
  AppendUnsynced(run.files(), kRecord, EncodeStepDone(step));
}

// Whether the file holds `text` at `at`: byte for byte, but that a digit may stand for
// another digit (a notice's date and time, written from the clock of the moment).
bool HoldsAt(FileSystem& fs, const std::string& path, std::uint64_t at, const std::string& text) {
  if (!fs.FileExists(path)) return text.empty();
  InputFile file(fs, path);
  std::string there(text.size(), '\0');
  const size_t got = text.empty() ? 0 : file.ReadAt(at, there.data(), there.size());
  file.Close();
  if (got != text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (there[i] != text[i] && !(digit(there[i]) && digit(text[i]))) return false;
  }
  return true;
}

// A replacement's temporary file that the cut-off run left: put in place when the run was
// cut between the removal of the target and the rename (where a rename cannot replace a
// file), else removed.
void SettleTemporary(RunState& run, const RunRecord& record, const PlanStep& step,
                     const StepFacts& facts) {
  const PathFacts target = run.files().Inspect(step.path);
  if (target.host_path.empty() || target.kind == PathFacts::Kind::kUnresolved ||
      target.kind == PathFacts::Kind::kNoFolder) {
    return;
  }
  const std::string temp = TemporaryPathOf(target.host_path, record.process_id);
  if (InspectHostPath(temp).kind != HostKind::kFile) return;
  if (facts.existed && target.kind == PathFacts::Kind::kMissing) {
    MoveIntoPlace(run.files(), temp, target.host_path);
  } else {
    RemoveLeftOver(run.files(), temp);
  }
}

// Whether a history replacement was done: its file is no longer what it was.
bool HistoryReplaced(RunState& run, const PlanStep& step, const StepFacts& facts) {
  bool exists = false;
  const auto now = HistoryChecksum(run.files(), step, &exists);
  return facts.checksum && now && *now != *facts.checksum;
}

// The remaining steps of the cut-off run of `record`, with its data, each once: a step
// noted done is not done again; a history whose content has changed was replaced; a
// screen is made again from its history; an append is made again from where it began
// unless its whole text is there. `run` is the finishing's own state: its clock stands at
// the cut-off run's reading and its console is none of the screen's.
void FinishSteps(RunState& run, const RunRecord& record,
                 std::vector<std::pair<std::string, std::string>>* temporaries) {
  run.config = record.config;
  run.caller = record.caller;
  run.today_text = record.today_text;
  run.newest = NewestCallerRecord(run.caller, IsOn(run.config.AliasFlag), record.clock);
  const RunPlan plan = PlanRun(run.config, run.caller, record.scan);
  // The temporary files first, so that none is left even when a step below fails.
  for (size_t n = 0; n < plan.steps.size(); ++n) {
    const StepKind kind = plan.steps[n].kind;
    if (kind == StepKind::kReplaceHistory || kind == StepKind::kReplaceScreen) {
      const std::string host = run.files().Inspect(plan.steps[n].path).host_path;
      if (!host.empty()) {
        temporaries->emplace_back(TemporaryPathOf(host, record.process_id), host);
      }
    }
  }
  for (size_t n = 0; n < plan.steps.size(); ++n) {
    const StepKind kind = plan.steps[n].kind;
    if (kind == StepKind::kReplaceHistory || kind == StepKind::kReplaceScreen) {
      SettleTemporary(run, record, plan.steps[n], record.steps[n]);
    }
  }
  std::map<std::string, std::optional<std::uint64_t>> cursors;  // file: where to go on
  for (size_t n = 0; n < plan.steps.size(); ++n) {
    const PlanStep& step = plan.steps[n];
    const StepFacts& facts = record.steps[n];
    const bool noted = record.done[n];
    bool did = false;
    switch (step.kind) {
      case StepKind::kLock:
        continue;
      case StepKind::kReplaceHistory: {
        const bool callers = OfCallers(step);
        const std::string& path = step.path;
        if (noted || HistoryReplaced(run, step, facts)) {
          if (callers) {
            const auto records = ReadHistoryRecords(run.files(), path, kCallerRecordLength);
            for (size_t i = 0; i < records.size(); ++i) {
              run.callers[i] = DecodeCallerRecord(records[i]);
            }
          } else {
            const auto records = ReadHistoryRecords(run.files(), path, kNewUserRecordLength);
            for (size_t i = 0; i < records.size(); ++i) {
              run.new_users[i] = DecodeNewUserRecord(records[i]);
            }
          }
        } else {
          ReplaceHistory(run, step);
          did = true;
        }
        break;
      }
      case StepKind::kReplaceScreen:
        if (!noted) {
          ReplaceScreen(run, step);
          did = true;
        }
        break;
      case StepKind::kAppendTemplate:
      case StepKind::kAppendNotice: {
        std::string text;
        if (step.kind == StepKind::kAppendTemplate) {
          text = TemplateCopy(run.files(), step.template_path);
          CheckPersonalFileName(run.caller.UserNumber);
        } else {
          const NoticeValues values = NoticeValuesOf(run.config, run.caller, run.callers[0]);
          text = step.rendering == Rendering::kAnsi ? AnsiNotice(*step.event, values, run.clock())
                                                    : PlainNotice(*step.event, values, run.clock());
        }
        const std::string host = FileKey(run.files(), step.path);
        std::optional<std::uint64_t>& at = cursors.try_emplace(host, facts.append_at).first->second;
        if (!noted && !(at && HoldsAt(run.files(), step.path, *at, text))) {
          auto file = at ? std::make_unique<AppendFile>(run.files(), step.path, *at)
                         : std::make_unique<AppendFile>(run.files(), step.path);
          file->Write(text);
          file->Close();
          did = true;
          if (!at) {
            at = AppendPositionOf(run.files(), step.path);  // where the text now ends
            break;
          }
        }
        if (at) *at += text.size();
        break;
      }
    }
    if (did) NoteDone(run, n);
  }
}

enum class Waiting { kNone, kFinished, kSetAside };

// Finishes the run whose record waits in the working directory, if there is one, with
// that run's data; the lock is held. A record that cannot be read is set aside.
Waiting FinishWaitingRun(RunState& run) {
  FileSystem& fs = run.files();
  RemoveDurably(fs, std::string(kRunRecordTempFileName));  // a record never made durable
  if (!fs.FileExists(kRecord)) return Waiting::kNone;
  // A record that cannot be read (the disk's failure) stays for a later run.
  std::string bytes;
  {
    InputFile in(fs, kRecord);
    char block[16 * 1024];
    while (const size_t got = in.Read(block, sizeof block)) bytes.append(block, got);
    in.Close();
  }
  std::string why;
  std::optional<RunRecord> record = DecodeRunRecord(bytes, &why);
  if (record &&
      PlanRun(record->config, record->caller, record->scan).steps.size() != record->steps.size()) {
    why = "its steps do not match its call's plan";
    record.reset();
  }
  if (!record) {
    const std::string aside(kSetAsideRecordFileName);
    RemoveDurably(fs, aside);
    MoveIntoPlace(fs, fs.ResolveExisting(kRecord), fs.ResolveForWrite(aside));
    run.status.ShowRecordSetAside(aside);
    run.set_aside_why = why;
    return Waiting::kSetAside;
  }
  Console unseen;
  FixedClock then(record->clock);
  RunState finishing(RunPlatform{fs, unseen, then, run.platform.lock_wait});
  run.finishing_record = true;
  // Its replacements are named as the cut-off run named them.
  const long own_id = fs.temporary_id();
  fs.UseTemporaryId(record->process_id);
  try {
    FinishSteps(finishing, *record, &run.cut_off_temporaries);
  } catch (...) {
    fs.UseTemporaryId(own_id);
    throw;
  }
  fs.UseTemporaryId(own_id);
  RemoveDurably(fs, kRecord);
  run.finishing_record = false;
  run.finished_earlier = std::string(TrimSpaces(
      finishing.newest.Name.substr(0, std::min<size_t>(finishing.newest.Name.size(), 18))));
  run.status.ShowEarlierCallFinished(run.finished_earlier);
  return Waiting::kFinished;
}

// The plan's steps in order, each under the handler it names; the console lines of a
// phase once its last step is done. Once the lock is held, a cut-off run is finished
// first and this run's record written; each step is noted done, and the record goes at
// the end.
void CarryOut(RunState& run, const RunPlan& plan, const LogScanResult& scan) {
  for (size_t n = 0; n < plan.steps.size(); ++n) {
    const PlanStep& step = plan.steps[n];
    run.Install(step.handler);
    CarryOut(run, step);
    if (step.kind == StepKind::kLock) {
      FinishWaitingRun(run);
      BeginRecord(run, plan, scan);
    } else {
      NoteDone(run, n);
    }
    if (n + 1 == plan.steps.size() || plan.steps[n + 1].phase != step.phase) {
      EndPhase(run, step.phase);
    }
  }
  RemoveDurably(run.files(), kRecord);
  run.own_record = false;
}

RunOutcome::End RunPhases(RunState& run) {
  run.today_text = TodayText(run.clock().Now());
  run.status.DrawStartup(run.today_text);

  RunInputs read;
  RunReads reads(run);
  const Gate gate = ReadRunInputs(run.files(), run.clock(), read, reads);
  reads.Keep(read);
  switch (gate) {
    case Gate::kExcluded:
      return RunOutcome::End::kExcluded;
    case Gate::kNoCallToday:
      run.status.ShowNoCallsToday(IsOn(run.config.ExcludeFlag));
      return RunOutcome::End::kNoCallToday;
    case Gate::kPlanned:
      break;
  }
  const LogScanResult& scan = read.scan;
  CarryOut(run, PlanRun(run.config, run.caller, scan), scan);
  return RunOutcome::End::kCompleted;
}

void ShowFailure(RunState& run, const RunFailure& failure) {
  // The handler consulted is the last one installed, which is why each stage installs its own
  // before it starts.
  run.status.ShowFailure(failure.shown().empty() ? run.handler->Message(failure.kind())
                                                 : std::string_view(failure.shown()));
}

// A run that ends through a handler is not cut off: what it wrote stays, and its record
// (or that of the cut-off run it was finishing) goes.
void DropRecordAfterFailure(RunState& run) {
  if (run.finishing_record) {
    for (const auto& [temp, target] : run.cut_off_temporaries) {
      try {
        if (InspectHostPath(target).kind == HostKind::kFile)
          RemoveLeftOver(run.files(), temp, true);
      } catch (const RunFailure&) {
        // Cannot be looked at: left as it is.
      }
    }
  }
  if (run.own_record || run.finishing_record) RemoveDurably(run.files(), kRecord, true);
  run.own_record = run.finishing_record = false;
}

}  // namespace

RunOutcome RunQuorvane(const RunPlatform& platform) {
  RunState run(platform);
  RunOutcome outcome;
  try {
    outcome.end = RunPhases(run);
  } catch (const RunFailure& failure) {
    ShowFailure(run, failure);
    outcome = {RunOutcome::End::kFailed, failure.what(), {}, {}};
    DropRecordAfterFailure(run);
  } catch (const std::exception& e) {
    // Anything else that goes wrong (memory, say) is a failure like any other.
    ShowFailure(run, RunFailure(FailureKind::kOther, e.what()));
    outcome = {RunOutcome::End::kFailed, e.what(), {}, {}};
    DropRecordAfterFailure(run);
  }
  run.history_lock.reset();
  outcome.caller = run.caller.UserName;
  outcome.finished_earlier = run.finished_earlier;
  return outcome;
}

FinishOutcome FinishCutOffRun(const RunPlatform& platform) {
  RunState run(platform);
  FinishOutcome outcome;
  run.Install(HandlerId::kHistory);
  try {
    run.history_lock =
        LockFile::Acquire(run.files(), std::string(kLockFileName), run.platform.lock_wait);
    if (!run.history_lock) {
      run.status.ShowFailure(kBusyMessage);
      outcome.end = FinishOutcome::End::kBusy;
      return outcome;
    }
    switch (FinishWaitingRun(run)) {
      case Waiting::kNone:
        outcome.end = FinishOutcome::End::kNothing;
        break;
      case Waiting::kFinished:
        outcome.end = FinishOutcome::End::kFinished;
        outcome.caller = run.finished_earlier;
        break;
      case Waiting::kSetAside:
        outcome.end = FinishOutcome::End::kSetAside;
        outcome.detail = run.set_aside_why;
        break;
    }
  } catch (const RunFailure& failure) {
    ShowFailure(run, failure);
    outcome.end = FinishOutcome::End::kFailed;
    outcome.detail = failure.what();
    DropRecordAfterFailure(run);
  } catch (const std::exception& e) {
    ShowFailure(run, RunFailure(FailureKind::kOther, e.what()));
    outcome.end = FinishOutcome::End::kFailed;
    outcome.detail = e.what();
    DropRecordAfterFailure(run);
  }
  run.history_lock.reset();
  return outcome;
}

}  // namespace quorvane
