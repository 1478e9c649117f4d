// The caller history: Quorvane.dat shifted with this run's caller in front, and the
// last-ten-callers screens made from it.
#pragma once

#include "common/caller_record.h"
#include "inputs/caller_info.h"
#include "platform/clock.h"

namespace quorvane {

class FileSystem;

// The record of this run's caller: the alias as the name when AliasFlag is on, the
// log-off time and date from `now`, the flags and counts of the log scan. A count of
// calls today that does not fit the record's 16 bits is a failure (kOther).
CallerRecord NewestCallerRecord(const CallerInfo& caller, bool alias_flag, const ClockReading& now);

// Puts `newest` in front of the history at `dos_path` (Quorvane.dat) and replaces it whole.
// Returns the table of the last ten callers as now stored.
CallerTable UpdateCallerHistory(FileSystem& fs, const std::string& dos_path,
                                const CallerRecord& newest);

// What a last-ten-callers screen shows besides the table.
struct LtcScreenValues {
  std::string BbsName;
  std::string TodayText;
  std::int64_t TotalCallsToday = 0;
};

}  // namespace quorvane
