// The scan of the BBS's callers.log for the last caller's entries of today.
//
// The grammar of one call's entry, as the scan reads it (line numbers from the log-on
// line; columns counted from 1; each line ends at its CR):
//
//   log-on line    the caller's UserName or Alias, exactly as the drop file gives it, then
//                  " logged on at", one character (a space), then the date MM/DD/YY in the
//                  eight columns after it, then anything. Only lines dated today count; a
//                  longer name that begins with the caller's is another caller.
//   failed         zero to three lines whose first 32 columns, trimmed of spaces and
//   passwords      upper-cased, read "INCORRECT PASSWORD ATTEMPT:".
//   passed over    with fewer than three failed passwords, one more line, not looked at.
//   new-user test  "NEW USER" in columns 5-12, upper-cased, marks a new user; two more
//                  lines follow, of which the second is the count line. For any other
//                  caller the test line is itself the count line.
//   count line     columns 9-12 hold the entry's call number, read as a number value
//                  (text that does not begin with a number gives 0).
//   carrier line   "LOSS OF CARRIER DETECTED!" as the whole line, trimmed and upper-cased.
//                  The caller dropped carrier when the line right after a carrier line
//                  ends the entry: it is the separator, or the log ends after it.
//   separator      exactly 40 "*", nothing trimmed; it ends the entry.
//
// The lines up to the count line are read without looking for the end of the log: a log
// that ends inside them is a read past its end (kOther).
//
// The totals: CallerCallsToday counts the caller's entries of today. TotalCallsToday is
// the highest call number among them, raised by one for each entry whose count line holds
// no number while the total is already above 0, entries with three failed passwords
// excepted. The flags are those of the caller's last entry of today; the carrier flag
// keeps its earlier value when that entry's carrier scan saw no line at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

class FileSystem;
class LineReader;

// What follows the name on a log-on line, up to the character before the date.
inline constexpr std::string_view kLogOnMarker = " logged on at";

struct LogScanResult {
  bool FoundAny = false;                // at least one log-on entry of the caller today
  std::optional<bool> NewUserFlag;      // of the last such entry; empty when none was found
  std::optional<bool> DropCarrierFlag;  // empty when no carrier scan saw a line
  std::int64_t CallerCallsToday = 0;
  std::int64_t TotalCallsToday = 0;
};

// Reads the log from its start to its end. `user_name` and `alias` are as the drop file
// gives them; `log_date` is today as MM/DD/YY. Only a bounded prefix of any line is held.
LogScanResult ScanCallersLog(LineReader& log, std::string_view user_name, std::string_view alias,
                             std::string_view log_date);

// Opens LogDir's callers.log and scans it whole; the file is closed when the scan returns.
LogScanResult ScanCallersLogFile(FileSystem& fs, std::string_view log_dir,
                                 std::string_view user_name, std::string_view alias,
                                 std::string_view log_date);

}  // namespace quorvane
