#include "callers/caller_history.h"

#include "callers/ltc_screens.h"
#include "common/history_file.h"
#include "common/texts.h"
#include "run/run_state.h"

namespace quorvane {
namespace {

constexpr const char* kHistoryFile = "Quorvane.dat";
constexpr const char* kLockFile = "Quorvane.lck";

CallerRecord NewestCaller(const CallerInfo& caller, const ClockReading& now) {
  if (caller.CallerCallsToday > 32767) {
    Fail(FailureKind::kOther, "the caller's calls of today do not fit the history record");
  }
  CallerRecord r;
  r.Name = caller.UserName;
  r.LogOff = SystemTimeText(now).substr(0, 5);
  r.Date = MonthDayText(now);
  r.From = caller.CallingFrom;
  r.New = caller.NewUserFlag;
  r.Calls = static_cast<std::int16_t>(caller.CallerCallsToday);
  r.DropCarrier = caller.DropCarrierFlag;
  r.Baud = caller.BaudRate;
  r.Node = caller.NodeNumber;
  return r;
}

void WriteScreen(RunState& run, const std::string& flag, const std::string& extension,
                 std::string (*render)(const CallerTable&, const LtcScreenValues&)) {
  if (!IsOn(flag)) return;
  const LtcScreenValues values{run.config.BbsName, run.today_text, run.caller.TotalCallsToday};
  ReplaceWholeFile(run.files(), run.config.ScreenDir + run.config.LtcBaseName + extension,
                   render(run.callers, values));
}

}  // namespace

void UpdateCallerHistory(RunState& run) {
  run.Install(kHistoryHandler);
  run.history_lock = LockFile::Acquire(run.files(), kLockFile, run.platform.lock_wait);
  if (!run.history_lock) {
    throw RunFailure(FailureKind::kOther, "Quorvane.lck is held by another node",
                     std::string(kBusyMessage));
  }

  if (IsOn(run.config.AliasFlag)) run.caller.UserName = run.caller.Alias;
  const std::string newest = EncodeCallerRecord(NewestCaller(run.caller, run.clock().Now()));
  const auto records = ShiftHistory(run.files(), kHistoryFile, kCallerRecordLength, newest);
  for (size_t n = 0; n < records.size(); ++n) run.callers[n] = DecodeCallerRecord(records[n]);

  WriteScreen(run, run.config.LtcAnsiFlag, ".ans", LtcAnsiScreen);
  WriteScreen(run, run.config.LtcAsciiFlag, ".bbs", LtcAsciiScreen);
  WriteScreen(run, run.config.LtcRipFlag, ".rip", LtcRipScreen);
}

}  // namespace quorvane
