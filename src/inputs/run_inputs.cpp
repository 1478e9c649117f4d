#include "inputs/run_inputs.h"

#include <utility>

#include "common/texts.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"

namespace quorvane {

CallerInfo WithScan(CallerInfo caller, const LogScanResult& scan) {
  caller.NewUserFlag = scan.NewUserFlag.value_or(false);
  caller.DropCarrierFlag = scan.DropCarrierFlag;
  caller.CallerCallsToday = scan.CallerCallsToday;
  caller.TotalCallsToday = scan.TotalCallsToday;
  return caller;
}

Gate GateOf(const BulletinConfig& config, const std::optional<std::string>& exclude_line,
            const LogScanResult& scan) {
  if (IsOn(config.ExcludeFlag) && exclude_line) return Gate::kExcluded;
  return scan.FoundAny ? Gate::kPlanned : Gate::kNoCallToday;
}

Gate ReadRunInputs(FileSystem& fs, Clock& clock, RunInputs& read, RunInputsObserver& observer) {
  observer.Reading(HandlerId::kConfig, read);
  read.config = ReadBulletinConfig(fs);

  observer.Reading(HandlerId::kDropFile, read);
  read.caller = ReadDropFile(fs);

  if (IsOn(read.config.ExcludeFlag)) {
    observer.Reading(HandlerId::kExcludeList, read);
    read.exclude_line = FindInExcludeList(fs, read.caller.UserName, read.caller.Alias);
    observer.ExcludeChecked(read);
    if (read.exclude_line) return Gate::kExcluded;
  }

  observer.Reading(HandlerId::kCallersLog, read);
  read.scan = ScanCallersLogFile(fs, read.config.LogDir, read.caller.UserName, read.caller.Alias,
                                 TodayLogDate(clock.Now()));
  read.caller = WithScan(std::move(read.caller), read.scan);
  return GateOf(read.config, read.exclude_line, read.scan);
}

}  // namespace quorvane
