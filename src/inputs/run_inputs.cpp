#include "inputs/run_inputs.h"

#include "common/texts.h"
#include "inputs/drop_file.h"
#include "inputs/exclude_list.h"

namespace quorvane {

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
  // The caller's own entries, as the caller's history record stores them.
  read.caller.NewUserFlag = read.scan.NewUserFlag.value_or(false);
  read.caller.DropCarrierFlag = read.scan.DropCarrierFlag;
  read.caller.CallerCallsToday = read.scan.CallerCallsToday;
  read.caller.TotalCallsToday = read.scan.TotalCallsToday;
  return GateOf(read.config, read.exclude_line, read.scan);
}

}  // namespace quorvane
