/*
 * Packs a caller record into its fixed 56-byte form and back, and builds the screen cells for the
 * two flags and the speed. Encoding and decoding rely on the same field order and widths, so a
 * change to one must be matched in the other. Cells start as ANSI parts, with the colour prefix
 * kept apart from the stored text; the plain form is derived from them by taking colour codes
 * away.
 */
#include "callers/caller_record.h"

#include "common/texts.h"

namespace quorvane {

std::string EncodeCallerRecord(const CallerRecord& r) {
  std::string bytes;
  bytes.reserve(kCallerRecordLength);
  bytes += FitField(r.Name, 18);
  bytes += FitField(r.LogOff, 5);
  bytes += FitField(r.Date, 5);
  bytes += FitField(r.From, 18);
  bytes += FitField(r.New, 1);
  // The count is stored low byte first: 300 becomes 0x2C, 0x01.
  auto calls = static_cast<std::uint16_t>(r.Calls);
  bytes += static_cast<char>(calls & 0xFF);
  bytes += static_cast<char>(calls >> 8);
  bytes += FitField(r.DropCarrier, 1);
  bytes += FitField(r.Baud, 5);
  bytes += FitField(r.Node, 1);
  return bytes;
}

// Expects a full 56 bytes, since the offsets are fixed. Padding stays in the strings.
CallerRecord DecodeCallerRecord(std::string_view b) {
  CallerRecord r;
  r.Name = std::string(b.substr(0, 18));
  r.LogOff = std::string(b.substr(18, 5));
  r.Date = std::string(b.substr(23, 5));
  r.From = std::string(b.substr(28, 18));
  r.New = std::string(b.substr(46, 1));
  auto low = static_cast<std::uint16_t>(static_cast<unsigned char>(b[47]));
  auto high = static_cast<std::uint16_t>(static_cast<unsigned char>(b[48]));
  r.Calls = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  r.DropCarrier = std::string(b.substr(49, 1));
  r.Baud = std::string(b.substr(50, 5));
  r.Node = std::string(b.substr(55, 1));
  return r;
}

namespace {

constexpr std::string_view kWhite = "\x1b[37m";
constexpr std::string_view kYellow = "\x1b[33m";

CellParts AnsiFlag(const std::string& stored) {
  if (stored == "Y" || stored == "y") return {std::string(kWhite), stored};
  return {"", stored};
}

// Only a white upper-case "Y" loses its prefix; a white "y" keeps it.
CellParts PlainFlag(const CellParts& ansi) {
  if (ansi.Joined() == "\x1b[37mY") return {"", ansi.stored};
  return ansi;
}

CallerCells Join(const CallerCellParts& parts) {
  return {parts.New.Joined(), parts.DropCarrier.Joined(), parts.Baud.Joined()};
}

}  // namespace

CallerCellParts AnsiCellParts(const CallerRecord& r) {
  CallerCellParts cells;
  cells.New = AnsiFlag(r.New);
  cells.DropCarrier = AnsiFlag(r.DropCarrier);
  std::string_view trimmed = TrimSpaces(r.Baud);
  // Only spaces count as blank, so five NULs reach the last branch. A blank speed still gets the
  // yellow code, which ends a white flag before it.
  if (trimmed.empty()) {
    cells.Baud = {std::string(kYellow), ""};
  } else if (trimmed.size() < 5) {
    cells.Baud = {std::string(kYellow) + " ", std::string(TrimTrailingSpaces(r.Baud))};
  } else {
    cells.Baud = {std::string(kYellow), r.Baud};
  }
  return cells;
}

CallerCells AnsiCells(const CallerRecord& r) { return Join(AnsiCellParts(r)); }

CallerCellParts PlainCellParts(const CallerRecord& r) {
  CallerCellParts cells = AnsiCellParts(r);
  cells.New = PlainFlag(cells.New);
  cells.DropCarrier = PlainFlag(cells.DropCarrier);
  // Each speed form starts with the yellow code, so this leaves " " before a short speed and
  // nothing otherwise.
  cells.Baud.prefix.erase(0, kYellow.size());
  return cells;
}

CallerCells PlainCells(const CallerRecord& r) { return Join(PlainCellParts(r)); }

}  // namespace quorvane
