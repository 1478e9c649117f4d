// The scan of the BBS's callers.log for the last caller's entries of today.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

class LineReader;

struct LogScanResult {
  bool found = false;           // at least one log-on entry of the caller dated today
  std::string NewUserFlag;      // "Y"/"N" of the last such entry
  std::string DropCarrierFlag;  // "Y"/"N" of the last entry whose carrier scan saw a line
  std::int64_t CallerCallsToday = 0;
  std::int64_t TotalCallsToday = 0;
};

// Reads the log from its start to its end. `user_name` and `alias` are as the drop file
// gives them; `log_date` is today as MM/DD/YY. An entry cut short by the end of the log
// is a read past the end (kOther). Only a bounded prefix of any line is held.
LogScanResult ScanCallersLog(LineReader& log, std::string_view user_name,
                             std::string_view alias, std::string_view log_date);

}  // namespace quorvane
