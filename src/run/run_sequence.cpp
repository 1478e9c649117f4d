/*
 * Takes one run from the startup screen to its outcome: configuration, drop file, optional exclude
 * check and log scan come first, then the steps that PlanRun derives from them. RunState carries
 * each result onward, so the order matters: the configuration supplies LogDir to the scan, and the
 * caller history must fill run.callers before later steps use its first record. A handler is
 * installed ahead of the work it covers, and RunQuorvane turns a thrown failure into a message on
 * the console and a kFailed outcome.
 */
#include "run/run_sequence.h"

#include "callers/caller_history.h"
#include "callers/ltc_screens.h"
#include "common/history_file.h"
#include "common/texts.h"
#include "events/events.h"
#include "inputs/callers_log.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"
#include "inputs/run_plan.h"
#include "newusers/ltnu_screens.h"
#include "newusers/new_user_history.h"

namespace quorvane {
namespace {

// The exclude check, only when ExcludeFlag is on. True when the caller is on the list
// and the run must end.
bool CallerIsExcluded(RunState& run) {
  run.status.ShowExcludeCheck();
  run.Install(HandlerId::kExcludeList);
  // Holds the matching line of the list, or nothing when neither the user name nor the alias is on
  // it.
  const auto line = FindInExcludeList(run.files(), run.caller.UserName, run.caller.Alias);
  if (line) {
    run.status.ShowExcluded(*line);
    return true;
  }
  run.status.ShowNotExcluded(run.caller.UserName);
  return false;
}

// What the log says of today; the caller's own entries added to CallerInfo.
LogScanResult ScanLog(RunState& run) {
  run.Install(HandlerId::kCallersLog);
  const LogScanResult scan = ScanCallersLogFile(run.files(), run.config.LogDir, run.caller.UserName,
                                                run.caller.Alias, TodayLogDate(run.clock().Now()));
  // The scan can leave this flag unset, which counts here as not a new user.
  run.caller.NewUserFlag = scan.NewUserFlag.value_or(false);
  run.caller.DropCarrierFlag = scan.DropCarrierFlag;
  run.caller.CallerCallsToday = scan.CallerCallsToday;
  run.caller.TotalCallsToday = scan.TotalCallsToday;
  return scan;
}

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

void ReplaceHistory(RunState& run, const PlanStep& step) {
  if (step.phase == Phase::kCallerHistory) {
    const CallerRecord newest =
        NewestCallerRecord(run.caller, IsOn(run.config.AliasFlag), run.clock().Now());
    run.callers = UpdateCallerHistory(run.files(), newest);
  } else {
    // Built from the first caller record, so the caller history step has to come earlier in the
    // plan.
    run.new_users = UpdateNewUserHistory(run.files(), run.callers[0]);
  }
}

void ReplaceScreen(RunState& run, const PlanStep& step) {
  // The whole screen is composed in memory from records already in the run state before the file
  // is touched. A phase other than kCallerHistory takes the new-user branch, and step.rendering
  // must be set for either.
  const std::string screen = step.phase == Phase::kCallerHistory
                                 ? LtcScreen(*step.rendering, run.callers,
                                             LtcScreenValues{run.config.BbsName, run.today_text,
                                                             run.caller.TotalCallsToday})
                                 : LtnuScreen(*step.rendering, run.new_users, run.config.BbsName);
  ReplaceWholeFile(run.files(), step.path, screen);
}

void AppendEventScreen(RunState& run, const PlanStep& step) {
  AppendTemplate(run.files(), step.template_path, run.caller.UserNumber, step.path);
  run.status.ShowTemplateCopied(*EventOf(step.phase), *step.rendering, run.callers[0].Name);
}

void AppendEventNotice(RunState& run, const PlanStep& step) {
  AppendNotice(run.files(), step.path, *EventOf(step.phase), *step.rendering,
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
      if (!IsNone(run.config.LtnuBaseName)) run.status.ShowLastTenNewUsersDone(run.config.BbsName);
      return;
    case Phase::kNewUserEvent:
    case Phase::kDropCarrierEvent:
      return;
  }
}

// The plan's steps in order, each under the handler it names; the console lines of a
// phase once its last step is done.
void CarryOut(RunState& run, const RunPlan& plan) {
  for (size_t n = 0; n < plan.steps.size(); ++n) {
    const PlanStep& step = plan.steps[n];
    run.Install(step.handler);
    CarryOut(run, step);
    // The end of the list is tested first, which keeps steps[n + 1] in range. With two
    // kCallerHistory steps followed by one kNewUserBulletin step, the first phase closes after n =
    // 1 and the second after n = 2. A phase's steps must therefore be adjacent, or its closing
    // lines would appear more than once.
    if (n + 1 == plan.steps.size() || plan.steps[n + 1].phase != step.phase) {
      EndPhase(run, step.phase);
    }
  }
}

RunOutcome::End RunPhases(RunState& run) {
  run.today_text = TodayText(run.clock().Now());
  run.status.DrawStartup(run.today_text);

  run.Install(HandlerId::kConfig);
  run.config = ReadBulletinConfig(run.files());

  run.Install(HandlerId::kDropFile);
  run.caller = ReadDropFile(run.files());

  // The flag is evaluated first, so when it is off the list is neither read nor mentioned on the
  // console.
  if (IsOn(run.config.ExcludeFlag) && CallerIsExcluded(run)) return RunOutcome::End::kExcluded;

  const LogScanResult scan = ScanLog(run);
  if (!scan.FoundAny) {
    run.status.ShowNoCallsToday(IsOn(run.config.ExcludeFlag));
    return RunOutcome::End::kNoCallToday;
  }

  CarryOut(run, PlanRun(run.config, run.caller, scan));
  return RunOutcome::End::kCompleted;
}

void ShowFailure(RunState& run, const RunFailure& failure) {
  // The handler consulted is the last one installed, which is why each stage installs its own
  // before it starts.
  run.status.ShowFailure(failure.shown().empty() ? run.handler->Message(failure.kind())
                                                 : std::string_view(failure.shown()));
}

}  // namespace

RunOutcome RunQuorvane(const RunPlatform& platform) {
  RunState run(platform);
  RunOutcome outcome;
  try {
    outcome.end = RunPhases(run);
  } catch (const RunFailure& failure) {
    ShowFailure(run, failure);
    outcome = {RunOutcome::End::kFailed, failure.what(), {}};
  } catch (const std::exception& e) {
    // Anything else that goes wrong (memory, say) is a failure like any other.
    ShowFailure(run, RunFailure(FailureKind::kOther, e.what()));
    outcome = {RunOutcome::End::kFailed, e.what(), {}};
  }
  // Normal ends and caught failures both pass through here, so the lock is released before the
  // outcome reaches the caller of this function.
  run.history_lock.reset();
  // Set after the try block because the catch branches replace the whole outcome; a failure before
  // the drop file is read leaves the name at its initial value.
  outcome.caller = run.caller.UserName;
  return outcome;
}

}  // namespace quorvane
