#include "inputs/callers_log.h"

#include <algorithm>

#include "common/file_names.h"
#include "common/line_reader.h"
#include "common/texts.h"
#include "platform/files.h"

namespace quorvane {
namespace {

constexpr std::string_view kFailedPasswordMarker = "INCORRECT PASSWORD ATTEMPT:";
constexpr std::string_view kNewUserMarker = "NEW USER";
constexpr std::string_view kCarrierMarker = "LOSS OF CARRIER DETECTED!";
constexpr size_t kSeparatorLength = 40;

// What the scan keeps of a line: its first `keep` bytes and whether it is, as a whole,
// the carrier line (spaces around the marker trimmed however many there are). One probe
// serves line after line, so reading a line allocates nothing once the prefix has grown.
class LineProbe {
 public:
  explicit LineProbe(size_t keep, bool watch_carrier = false)
      : keep_(keep), watch_carrier_(watch_carrier) {
    prefix_.reserve(keep);
  }

  // Reads the next line of `log` into the probe.
  void Read(LineReader& log) {
    length_ = 0;
    prefix_.clear();
    carrier_state_ = kLeading;
    marker_length_ = 0;
    log.ReadLine(*this);
  }

  void operator()(std::string_view piece) {
    length_ += piece.size();
    if (prefix_.size() < keep_) prefix_.append(piece.substr(0, keep_ - prefix_.size()));
    if (!watch_carrier_) return;
    for (char c : piece) {
      switch (carrier_state_) {
        case kLeading:
          if (c == ' ') break;
          carrier_state_ = kMarker;
          [[fallthrough]];
        case kMarker:
          if (UpperCaseLetter(c) != kCarrierMarker[marker_length_]) {
            carrier_state_ = kNot;
            return;
          }
          if (++marker_length_ == kCarrierMarker.size()) carrier_state_ = kTrailing;
          break;
        case kTrailing:
          if (c != ' ') carrier_state_ = kNot;
          break;
        case kNot:
          return;
      }
    }
  }

  const std::string& prefix() const { return prefix_; }
  // Characters `first` to `last` (1-based), as many of them as the line has.
  std::string_view Columns(size_t first, size_t last) const {
    std::string_view p = prefix_;
    if (p.size() < first) return {};
    return p.substr(first - 1, last - first + 1);
  }
  bool IsSeparator() const {
    return length_ == kSeparatorLength &&
           std::all_of(prefix_.begin(), prefix_.end(), [](char c) { return c == '*'; });
  }
  bool IsCarrierLine() const { return carrier_state_ == kTrailing; }
  bool IsFailedPassword() const {
    return UpperCase(TrimSpaces(Columns(1, 32))) == kFailedPasswordMarker;
  }

 private:
  enum CarrierState { kLeading, kMarker, kTrailing, kNot };
  size_t keep_;
  bool watch_carrier_;
  size_t length_ = 0;
  std::string prefix_;
  CarrierState carrier_state_ = kLeading;
  size_t marker_length_ = 0;
};

// The prefix kept of an entry's lines: enough for the failed-password test (32
// characters) and the separator test (41, to tell 40 asterisks from more).
constexpr size_t kEntryKeep = 41;

bool StartsWith(std::string_view text, std::string_view head, std::string_view tail) {
  return text.size() >= head.size() + tail.size() && text.substr(0, head.size()) == head &&
         text.substr(head.size(), tail.size()) == tail;
}

}  // namespace

LogScanResult ScanCallersLog(LineReader& log, std::string_view user_name, std::string_view alias,
                             std::string_view log_date) {
  LogScanResult result;
  // The log-on line: name, marker, one character, the date.
  LineProbe logon(std::max(user_name.size(), alias.size()) + kLogOnMarker.size() + 1 +
                  log_date.size());
  LineProbe line(kEntryKeep);
  LineProbe current(kEntryKeep, /*watch_carrier=*/true);
  const std::string name_logon = std::string(user_name) + std::string(kLogOnMarker);
  const std::string alias_logon = std::string(alias) + std::string(kLogOnMarker);
  for (;;) {
    // Search for the caller's next log-on line of today. The skip passes over only lines
    // that begin with neither name and the marker, which this loop would pass over too.
    bool found = false;
    for (;;) {
      log.SkipLinesNotStartingWith(name_logon, alias_logon);
      if (log.AtEnd()) break;
      logon.Read(log);
      std::string_view name;
      if (StartsWith(logon.prefix(), user_name, kLogOnMarker)) {
        name = user_name;
      } else if (StartsWith(logon.prefix(), alias, kLogOnMarker)) {
        name = alias;
      } else {
        continue;
      }
      size_t date_at = name.size() + kLogOnMarker.size() + 1;
      if (logon.prefix().size() >= date_at + log_date.size() &&
          std::string_view(logon.prefix()).substr(date_at, log_date.size()) == log_date) {
        found = true;
        break;
      }
    }
    if (!found) break;

    // The entry: failed passwords, the passed-over line, the new-user test, the count.
    line.Read(log);
    int failed_passwords = 0;
    while (line.IsFailedPassword() && failed_passwords < 3) {
      ++failed_passwords;
      line.Read(log);
    }
    if (failed_passwords < 3) line.Read(log);
    if (UpperCase(line.Columns(5, 12)) == kNewUserMarker) {
      result.NewUserFlag = true;
      log.ReadLine([](std::string_view) {});
      line.Read(log);
    } else {
      result.NewUserFlag = false;
    }
    const std::int64_t entry_call_count = NumberValue(line.Columns(9, 12));

    // Carrier scan: the flag is "Y" when the line after a carrier line ends the scan.
    bool at_separator = false;
    while (!at_separator && !log.AtEnd()) {
      current.Read(log);
      if (current.IsCarrierLine()) {
        result.DropCarrierFlag = true;
        current.Read(log);
      } else {
        result.DropCarrierFlag = false;
      }
      at_separator = current.IsSeparator();
    }

    ++result.CallerCallsToday;
    result.FoundAny = true;
    if (entry_call_count == 0 && result.TotalCallsToday > 0 && failed_passwords != 3) {
      ++result.TotalCallsToday;
    }
    result.TotalCallsToday = std::max(result.TotalCallsToday, entry_call_count);
  }
  return result;
}

LogScanResult ScanCallersLogFile(FileSystem& fs, std::string_view log_dir,
                                 std::string_view user_name, std::string_view alias,
                                 std::string_view log_date) {
  LineReader reader(InputFile(fs, CallersLogPath(log_dir)), std::string(kCallersLogFileName));
  return ScanCallersLog(reader, user_name, alias, log_date);
}

}  // namespace quorvane
