#include "common/caller_record.h"

#include "common/record_fields.h"
#include "common/texts.h"

namespace quorvane {

namespace {

// The layout: the text fields before Calls, Calls (signed 16-bit little-endian), and
// the text fields after it.
constexpr std::array<TextField<CallerRecord>, 5> kFieldsBeforeCalls{{
    {&CallerRecord::Name, 18},
    {&CallerRecord::LogOff, kCallerLogOffWidth},
    {&CallerRecord::Date, 5},
    {&CallerRecord::From, 18},
    {&CallerRecord::New, 1},
}};
constexpr size_t kCallsWidth = 2;
constexpr std::array<TextField<CallerRecord>, 3> kFieldsAfterCalls{{
    {&CallerRecord::DropCarrier, 1},
    {&CallerRecord::Baud, 5},
    {&CallerRecord::Node, 1},
}};
static_assert(FieldsWidth(kFieldsBeforeCalls) + kCallsWidth + FieldsWidth(kFieldsAfterCalls) ==
              kCallerRecordLength);

}  // namespace

std::string EncodeCallerRecord(const CallerRecord& r) {
  std::string bytes;
  bytes.reserve(kCallerRecordLength);
  EncodeFields(r, kFieldsBeforeCalls, bytes);
  auto calls = static_cast<std::uint16_t>(r.Calls);
  bytes += static_cast<char>(calls & 0xFF);
  bytes += static_cast<char>(calls >> 8);
  EncodeFields(r, kFieldsAfterCalls, bytes);
  return bytes;
}

CallerRecord DecodeCallerRecord(std::string_view b) {
  CallerRecord r;
  size_t offset = 0;
  DecodeFields(b, offset, kFieldsBeforeCalls, r);
  auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(b[offset]));
  auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(b[offset + 1]));
  r.Calls = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  offset += kCallsWidth;
  DecodeFields(b, offset, kFieldsAfterCalls, r);
  return r;
}

namespace {

// The colours the ANSI cells put in front of the caller's bytes.
constexpr std::string_view kWhiteSgr = "\x1b[37m";
constexpr std::string_view kYellowSgr = "\x1b[33m";

CellParts AnsiFlag(const std::string& stored) {
  if (stored == "Y" || stored == "y") return {std::string(kWhiteSgr), stored};
  return {"", stored};
}

// Only a white upper-case "Y" loses its prefix; a white "y" keeps it.
CellParts PlainFlag(const CellParts& ansi) {
  if (ansi.Joined() == "\x1b[37mY") return {"", ansi.Stored};
  return ansi;
}

CallerCells Join(const CallerCellParts& parts) {
  return {parts.New.Joined(), parts.DropCarrier.Joined(), parts.Baud.Joined()};
}

}  // namespace

std::string FlagText(bool flag) { return flag ? "Y" : "N"; }

std::string FlagText(std::optional<bool> flag) { return flag ? FlagText(*flag) : std::string(); }

CellParts SpeedCell(std::string_view stored_baud) {
  std::string_view speed = TrimSpaces(stored_baud);
  if (speed.empty()) return {"", ""};
  // The short speed is not right-aligned: one space goes in front of the field as it
  // was stored, only its trailing spaces dropped (so " 300 " shows as "  300").
  if (speed.size() < 5) return {" ", std::string(TrimTrailingSpaces(stored_baud))};
  return {"", std::string(stored_baud)};
}

CallerCellParts AnsiCellParts(const CallerRecord& r) {
  CallerCellParts cells;
  cells.New = AnsiFlag(r.New);
  cells.DropCarrier = AnsiFlag(r.DropCarrier);
  cells.Baud = SpeedCell(r.Baud);
  cells.Baud.Prefix.insert(0, kYellowSgr);
  return cells;
}

CallerCells AnsiCells(const CallerRecord& r) { return Join(AnsiCellParts(r)); }

CallerCellParts PlainCellParts(const CallerRecord& r) {
  CallerCellParts cells = AnsiCellParts(r);
  cells.New = PlainFlag(cells.New);
  cells.DropCarrier = PlainFlag(cells.DropCarrier);
  cells.Baud.Prefix.erase(0, kYellowSgr.size());
  return cells;
}

CallerCells PlainCells(const CallerRecord& r) { return Join(PlainCellParts(r)); }

}  // namespace quorvane
