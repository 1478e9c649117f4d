#include "run/run_sequence.h"

#include "callers/caller_history.h"
#include "common/file_names.h"
#include "common/texts.h"
#include "events/events.h"
#include "inputs/callers_log.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"
#include "newusers/new_user_history.h"

namespace quorvane {
namespace {

// The exclude check, only when ExcludeFlag is on. True when the caller is on the list
// and the run must end.
bool CallerIsExcluded(RunState& run) {
  run.status.ShowExcludeCheck();
  run.Install(kExcludeListHandler);
  const auto line = FindInExcludeList(run.files(), run.caller.UserName, run.caller.Alias);
  if (line) {
    run.status.ShowExcluded(*line);
    return true;
  }
  run.status.ShowNotExcluded(run.caller.UserName);
  return false;
}

// Adds what the log says of today to CallerInfo; false when the caller has no log-on
// entry today and the run must end.
bool ScanLog(RunState& run) {
  run.Install(kCallersLogHandler);
  const LogScanResult scan = ScanCallersLogFile(run.files(), run.config.LogDir, run.caller.UserName,
                                                run.caller.Alias, TodayLogDate(run.clock().Now()));
  if (!scan.FoundAny) {
    run.status.ShowNoCallsToday(IsOn(run.config.ExcludeFlag));
    return false;
  }
  run.caller.NewUserFlag = scan.NewUserFlag.value_or(false);
  run.caller.DropCarrierFlag = scan.DropCarrierFlag;
  run.caller.CallerCallsToday = scan.CallerCallsToday;
  run.caller.TotalCallsToday = scan.TotalCallsToday;
  return true;
}

// The caller in front of Quorvane.dat and the last-ten-callers screens, under the
// history-file handler and the multi-node lock, which is held until the run ends.
void CallerHistory(RunState& run) {
  run.Install(kHistoryHandler);
  run.history_lock =
      LockFile::Acquire(run.files(), std::string(kLockFileName), run.platform.lock_wait);
  if (!run.history_lock) {
    throw RunFailure(FailureKind::kOther, "Quorvane.lck is held by another node",
                     std::string(kBusyMessage));
  }
  const CallerRecord newest =
      NewestCallerRecord(run.caller, IsOn(run.config.AliasFlag), run.clock().Now());
  run.callers = UpdateCallerHistory(run.files(), newest);
  WriteLtcScreens(run.files(), run.config, run.callers,
                  LtcScreenValues{run.config.BbsName, run.today_text, run.caller.TotalCallsToday});
}

// The welcome or dropped-carrier screens and the event's notices, under the event's
// handler, which stays in force afterwards.
void RunEvent(RunState& run, EventKind kind) {
  run.Install(kind == EventKind::kNewUser ? kNewUserScreensHandler : kDropCarrierScreensHandler);
  for (Rendering rendering : kRenderings) {
    const std::string& entry = TemplateEntry(run.config, kind, rendering);
    if (IsNone(entry)) continue;
    AppendTemplate(run.files(), entry, run.config.ScreenDir, run.caller.UserNumber, rendering);
    run.status.ShowTemplateCopied(kind, rendering, run.callers[0].Name);
  }
  AppendNotices(run.files(), run.config, kind,
                NoticeValuesOf(run.config, run.caller, run.callers[0]), run.clock());
}

// The new user in front of Quorvann.dat and the last-ten-new-users screens, under the
// handler of the event that ran before.
void NewUserBulletin(RunState& run) {
  const NewUserTable table = UpdateNewUserHistory(run.files(), run.callers[0]);
  if (WriteLtnuScreens(run.files(), run.config, table)) {
    run.status.ShowLastTenNewUsersDone(run.config.BbsName);
  }
}

// The work the newest caller calls for, each piece at most once and in this order.
void Dispatch(RunState& run) {
  const CallerRecord& newest = run.callers[0];
  if (IsNewUser(newest)) RunEvent(run, EventKind::kNewUser);
  if (DroppedCarrier(newest)) RunEvent(run, EventKind::kDropCarrier);
  if (IsNewUser(newest)) NewUserBulletin(run);
}

RunOutcome::End RunPhases(RunState& run) {
  run.today_text = TodayText(run.clock().Now());
  run.status.DrawStartup(run.today_text);

  run.Install(kConfigHandler);
  run.config = ReadBulletinConfig(run.files());

  run.Install(kDropFileHandler);
  run.caller = ReadDropFile(run.files());

  if (IsOn(run.config.ExcludeFlag) && CallerIsExcluded(run)) return RunOutcome::End::kExcluded;

  if (!ScanLog(run)) return RunOutcome::End::kNoCallToday;

  CallerHistory(run);

  run.status.ShowLastTenCallersDone(run.config.BbsName, run.caller.TotalCallsToday);

  Dispatch(run);
  return RunOutcome::End::kCompleted;
}

void ShowFailure(RunState& run, const RunFailure& failure) {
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
    outcome = {RunOutcome::End::kFailed, failure.what()};
  } catch (const std::exception& e) {
    // Anything else that goes wrong (memory, say) is a failure like any other.
    ShowFailure(run, RunFailure(FailureKind::kOther, e.what()));
    outcome = {RunOutcome::End::kFailed, e.what()};
  }
  run.history_lock.reset();
  return outcome;
}

}  // namespace quorvane
