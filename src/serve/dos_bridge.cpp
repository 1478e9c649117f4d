/*
 * Turns the exchange's file names and bytes into values and back. ParseBridgeName yields the
 * call's number, and CheckRequest accepts only bytes whose first line states that same number. The
 * DOS time of an accepted request is the start from which a DosClock ticks on, and AnswerBytes
 * packs the finished console with the same number into a block of fixed size. One extension table
 * serves both the parsing and the building of names.
 */
#include "serve/dos_bridge.h"

#include "platform/ascii.h"

namespace quorvane {
namespace {

// Both spellings are kept whole, so an extension of mixed case such as "Req" matches neither.
struct Extension {
  BridgeFile kind;
  const char* upper;
  const char* lower;
};

constexpr Extension kExtensions[] = {
    {BridgeFile::kNumberTaken, "NUM", "num"},
    {BridgeFile::kRequestBeingWritten, "RQT", "rqt"},
    {BridgeFile::kRequest, "REQ", "req"},
    {BridgeFile::kTaken, "RUN", "run"},
    {BridgeFile::kTakenBeingWritten, "RUT", "rut"},
    {BridgeFile::kAnswerBeingWritten, "ANT", "ant"},
    {BridgeFile::kAnswer, "ANS", "ans"},
};

// With seven digits and CR LF the request's line is 7 + 7 + 2 = 16 bytes, which is
// kHeartbeatOffset; in the answer 7 + 7 and three single bytes make kAnswerHeaderSize, 17.
constexpr std::string_view kPrefix = "QVCALL ";
constexpr size_t kNumberSize = 7;

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The cast keeps a byte such as EAh from being widened as a negative number, which would spoil the
// values joined from several bytes. `at` must lie within `bytes`.
unsigned Byte(std::string_view bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

}  // namespace

std::optional<BridgeName> ParseBridgeName(std::string_view name) {
  if (name.size() != 12 || UpperCaseLetter(name[0]) != 'Q' || name[8] != '.') return std::nullopt;
  BridgeName parsed;
  parsed.base = std::string(name.substr(0, 8));
  for (char c : name.substr(1, kNumberSize)) {
    if (!IsHexDigit(c)) return std::nullopt;
    // Upper case gives one number for either spelling, while `base` keeps the case found so that
    // the call's other names match it.
    parsed.number += UpperCaseLetter(c);
  }
  const std::string_view extension = name.substr(9);
  for (const Extension& e : kExtensions) {
    if (extension == e.upper || extension == e.lower) {
      parsed.kind = e.kind;
      parsed.lower_case = extension == e.lower;
      return parsed;
    }
  }
  return std::nullopt;
}

std::string BridgeFileName(const BridgeName& name, BridgeFile kind) {
  for (const Extension& e : kExtensions) {
    if (e.kind == kind) return name.base + "." + (name.lower_case ? e.lower : e.upper);
  }
  return name.base;
}

RequestCheck CheckRequest(const BridgeName& name, std::string_view bytes, bool bigger,
                          Request* request) {
  // This comes first because `bytes` is then only the start of the file, and the length check
  // below would report it as malformed.
  if (bigger) return RequestCheck::kOversized;
  const std::string line = std::string(kPrefix) + name.number + "\r\n";
  // The size test also keeps the fixed offsets below in range and the subtraction in the length
  // check from wrapping under zero.
  if (bytes.size() < kRequestHeaderSize || bytes.substr(0, line.size()) != line) {
    return RequestCheck::kMalformed;
  }
  // Filled apart from `*request`, which stays untouched unless the whole check passes.
  Request r;
  r.number = name.number;
  r.heartbeat = static_cast<std::uint16_t>(Byte(bytes, kHeartbeatOffset) |
                                           Byte(bytes, kHeartbeatOffset + 1) << 8);
  r.dos_time.year = static_cast<int>(Byte(bytes, kDateOffset) | Byte(bytes, kDateOffset + 1) << 8);
  r.dos_time.month = static_cast<int>(Byte(bytes, kDateOffset + 2));
  r.dos_time.day = static_cast<int>(Byte(bytes, kDateOffset + 3));
  r.dos_time.hour = static_cast<int>(Byte(bytes, kTimeOffset));
  r.dos_time.minute = static_cast<int>(Byte(bytes, kTimeOffset + 1));
  r.dos_time.second = static_cast<int>(Byte(bytes, kTimeOffset + 2));
  r.dos_time.hundredths = static_cast<int>(Byte(bytes, kTimeOffset + 3));
  const ClockReading& t = r.dos_time;
  // DOS's own ranges, but for the hour, which DOSBox carries past 23 after midnight.
  if (t.year < 1980 || t.year > 2099 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
      t.hour > 99 || t.minute > 59 || t.second > 59 || t.hundredths > 99) {
    return RequestCheck::kMalformed;
  }
  r.drop_state = static_cast<unsigned char>(Byte(bytes, kDropStateOffset));
  r.dos_error = static_cast<unsigned char>(Byte(bytes, kDropErrorOffset));
  std::uint64_t length = 0;
  for (size_t i = 0; i < 4; ++i) {
    length |= static_cast<std::uint64_t>(Byte(bytes, kDropLengthOffset + i)) << (8 * i);
  }
  if (length != bytes.size() - kRequestHeaderSize) return RequestCheck::kMalformed;
  switch (r.drop_state) {
    case kDropBytes:
      r.drop_file = std::string(bytes.substr(kRequestHeaderSize));
      break;
    case kDropNone:
    case kDropUnreadable:
      // The length already equals the bytes present, so this refuses contents that come with a
      // state saying there are none.
      if (length != 0) return RequestCheck::kMalformed;
      break;
    default:
      return RequestCheck::kMalformed;
  }
  *request = std::move(r);
  return RequestCheck::kValid;
}

// The reverse of CheckRequest, but without its checks: the fields must be written in the order of
// the offsets, and a number that is not seven characters long would shift them all.
std::string RequestBytes(const Request& r) {
  std::string bytes = std::string(kPrefix) + r.number + "\r\n";
  auto byte = [&bytes](unsigned value) { bytes += static_cast<char>(value & 0xFF); };
  byte(r.heartbeat);
  byte(r.heartbeat >> 8);
  byte(static_cast<unsigned>(r.dos_time.year));
  byte(static_cast<unsigned>(r.dos_time.year) >> 8);
  for (int v : {r.dos_time.month, r.dos_time.day, r.dos_time.hour, r.dos_time.minute,
                r.dos_time.second, r.dos_time.hundredths}) {
    byte(static_cast<unsigned>(v));
  }
  byte(r.drop_state);
  byte(r.dos_error);
  const std::uint64_t length = r.drop_file.size();
  for (int i = 0; i < 4; ++i) byte(static_cast<unsigned>(length >> (8 * i)));
  bytes += r.drop_file;
  return bytes;
}

ClockReading DosClock::After(std::chrono::steady_clock::duration elapsed) const {
  // Whole hundredths only: 19 ms counts as 1, and a negative `elapsed` as 0. From 23:59:59.90, 100
  // ms makes 8639990 + 10 = 8640000 hundredths, which the divisions below turn into 24:00:00.00.
  const long long ticked =
      std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 10;
  long long hundredths = ((static_cast<long long>(from_.hour) * 60 + from_.minute) * 60 +
                          from_.second) * 100 + from_.hundredths + (ticked > 0 ? ticked : 0);
  ClockReading now = from_;
  now.hundredths = static_cast<int>(hundredths % 100);
  hundredths /= 100;
  now.second = static_cast<int>(hundredths % 60);
  hundredths /= 60;
  now.minute = static_cast<int>(hundredths % 60);
  now.hour = static_cast<int>(hundredths / 60);
  return now;
}

// Each reading is worked out from the fixed start, so the dropped milliseconds do not add up.
ClockReading DosClock::Now() { return After(std::chrono::steady_clock::now() - at_); }

unsigned char CellAttribute(const ConsoleCell& cell) {
  // Colour 20 is 16 + 4: the low bits give 4, and the 16 becomes bit 7, so the result is 84h.
  const int colour = cell.colour & 15;
  return static_cast<unsigned char>((cell.colour & 16) != 0 ? 0x80 | colour : colour);
}

std::string AnswerBytes(const std::string& number, int result, const Console& console) {
  int row = console.CursorRow();
  int column = console.CursorColumn();
  // The column byte must stay within 1 to 80: row 3, column 81 becomes row 4, column 1, but row 25
  // has no next row.
  if (column > Console::kColumns) {
    if (row < Console::kRows) {
      ++row;
      column = 1;
    } else {
      column = Console::kColumns;
    }
  }
  std::string answer;
  answer.reserve(kAnswerSize);
  answer += kPrefix;
  answer += number;
  answer += static_cast<char>(result & 0xFF);
  answer += static_cast<char>(row);
  answer += static_cast<char>(column);
  // Rows and columns count from 1, so the cell at row 20, column 2 starts at byte 17 + (19 * 80 +
  // 1) * 2 = 3059.
  for (int r = 1; r <= Console::kRows; ++r) {
    for (int c = 1; c <= Console::kColumns; ++c) {
      const ConsoleCell& cell = console.At(r, c);
      answer += static_cast<char>(cell.byte);
      answer += static_cast<char>(CellAttribute(cell));
    }
  }
  return answer;
}

}  // namespace quorvane
