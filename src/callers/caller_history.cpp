/*
 * Builds the record of the current caller and puts it at the head of the stored history. One
 * function fills the record from the caller's data and a single clock reading; the other encodes
 * it, hands it to ShiftHistory and decodes the records that come back into the table.
 */
#include "callers/caller_history.h"

#include <limits>

#include "common/file_names.h"
#include "common/history_file.h"
#include "common/texts.h"
#include "platform/failure.h"

namespace quorvane {

CallerRecord NewestCallerRecord(const CallerInfo& caller, bool alias_flag,
                                const ClockReading& now) {
  // The count is narrowed to 16 bits further down: 32767 still fits, while 32768 stops here
  // instead of being stored as a different number.
  if (caller.CallerCallsToday > std::numeric_limits<std::int16_t>::max()) {
    Fail(FailureKind::kOther, std::string(kCallerHistoryFileName) + ": the caller's " +
                                  std::to_string(caller.CallerCallsToday) +
                                  " calls of today do not fit its record");
  }
  CallerRecord r;
  r.Name = alias_flag ? caller.Alias : caller.UserName;
  r.LogOff = SystemTimeText(now).substr(0, kCallerLogOffWidth);
  r.Date = MonthDayText(now);
  r.From = caller.CallingFrom;
  r.New = FlagText(caller.NewUserFlag);
  r.Calls = static_cast<std::int16_t>(caller.CallerCallsToday);
  r.DropCarrier = FlagText(caller.DropCarrierFlag);
  r.Baud = caller.BaudRate;
  r.Node = caller.NodeNumber;
  return r;
}

CallerTable UpdateCallerHistory(FileSystem& fs, const std::string& dos_path,
                                const CallerRecord& newest) {
  const auto records = ShiftHistory(fs, dos_path, kCallerRecordLength, EncodeCallerRecord(newest));
  CallerTable table;
  // Slot 0 takes the first record returned. The records must not outnumber the table's slots; with
  // fewer, the later slots stay as constructed.
  for (size_t n = 0; n < records.size(); ++n) table[n] = DecodeCallerRecord(records[n]);
  return table;
}

}  // namespace quorvane
