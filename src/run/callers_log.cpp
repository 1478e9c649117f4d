#include "run/callers_log.h"

#include <algorithm>

#include "common/line_reader.h"
#include "common/texts.h"

namespace quorvane {
namespace {

constexpr std::string_view kLogOnMarker = " logged on at";
constexpr std::string_view kFailedPasswordMarker = "INCORRECT PASSWORD ATTEMPT:";
constexpr std::string_view kNewUserMarker = "NEW USER";
constexpr std::string_view kCarrierMarker = "LOSS OF CARRIER DETECTED!";
constexpr size_t kSeparatorLength = 40;

// What the scan keeps of a line: its first `keep` bytes and whether it is, as a whole,
// the carrier line (spaces around the marker trimmed however many there are).
class LineProbe {
 public:
  explicit LineProbe(size_t keep) : keep_(keep) {}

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
          marker_ += c;
          if (marker_.size() == kCarrierMarker.size()) carrier_state_ = kTrailing;
          break;
        case kTrailing:
          if (c != ' ') carrier_state_ = kNot;
          break;
        case kNot:
          return;
      }
    }
  }

  void WatchCarrier() { watch_carrier_ = true; }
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
  bool IsCarrierLine() const {
    return carrier_state_ == kTrailing && UpperCase(marker_) == kCarrierMarker;
  }
  bool IsFailedPassword() const {
    return UpperCase(TrimSpaces(Columns(1, 32))) == kFailedPasswordMarker;
  }

 private:
  enum CarrierState { kLeading, kMarker, kTrailing, kNot };
  size_t keep_;
  size_t length_ = 0;
  std::string prefix_;
  bool watch_carrier_ = false;
  CarrierState carrier_state_ = kLeading;
  std::string marker_;
};

// The prefix kept of an entry's lines: enough for the failed-password test (32
// characters) and the separator test (41, to tell 40 asterisks from more).
constexpr size_t kEntryKeep = 41;

LineProbe ReadProbe(LineReader& log, size_t keep, bool watch_carrier = false) {
  LineProbe probe(keep);
  if (watch_carrier) probe.WatchCarrier();
  log.ReadLine(probe);
  return probe;
}

bool StartsWith(std::string_view text, std::string_view head, std::string_view tail) {
  return text.size() >= head.size() + tail.size() && text.substr(0, head.size()) == head &&
         text.substr(head.size(), tail.size()) == tail;
}

}  // namespace

LogScanResult ScanCallersLog(LineReader& log, std::string_view user_name,
                             std::string_view alias, std::string_view log_date) {
  LogScanResult result;
  // The log-on line: name, marker, one character, the date.
  const size_t logon_keep = std::max(user_name.size(), alias.size()) + kLogOnMarker.size() + 1 +
                            log_date.size();
  for (;;) {
    // Search for the caller's next log-on line of today.
    bool found = false;
    while (!found && !log.AtEnd()) {
      LineProbe line = ReadProbe(log, logon_keep);
      std::string_view name;
      if (StartsWith(line.prefix(), user_name, kLogOnMarker)) {
        name = user_name;
      } else if (StartsWith(line.prefix(), alias, kLogOnMarker)) {
        name = alias;
      } else {
        continue;
      }
      size_t date_at = name.size() + kLogOnMarker.size() + 1;
      found = line.prefix().size() >= date_at + log_date.size() &&
              std::string_view(line.prefix()).substr(date_at, log_date.size()) == log_date;
    }
    if (!found) break;

    // The entry: failed passwords, the passed-over line, the new-user test, the count.
    LineProbe line = ReadProbe(log, kEntryKeep);
    int failed_passwords = 0;
    while (line.IsFailedPassword() && failed_passwords < 3) {
      ++failed_passwords;
      line = ReadProbe(log, kEntryKeep);
    }
    if (failed_passwords < 3) line = ReadProbe(log, kEntryKeep);
    if (UpperCase(line.Columns(5, 12)) == kNewUserMarker) {
      result.NewUserFlag = "Y";
      ReadProbe(log, 0);
      line = ReadProbe(log, kEntryKeep);
    } else {
      result.NewUserFlag = "N";
    }
    const std::int64_t entry_call_count = NumberValue(line.Columns(9, 12));

    // Carrier scan: the flag is "Y" when the line after a carrier line ends the scan.
    bool at_separator = false;
    while (!at_separator && !log.AtEnd()) {
      LineProbe current = ReadProbe(log, kEntryKeep, /*watch_carrier=*/true);
      if (current.IsCarrierLine()) {
        result.DropCarrierFlag = "Y";
        current = ReadProbe(log, kEntryKeep, /*watch_carrier=*/true);
      } else {
        result.DropCarrierFlag = "N";
      }
      at_separator = current.IsSeparator();
    }

    ++result.CallerCallsToday;
    result.found = true;
    if (entry_call_count == 0 && result.TotalCallsToday > 0 && failed_passwords != 3) {
      ++result.TotalCallsToday;
    }
    result.TotalCallsToday = std::max(result.TotalCallsToday, entry_call_count);
  }
  return result;
}

}  // namespace quorvane
