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
  auto calls = static_cast<std::uint16_t>(r.Calls);
  bytes += static_cast<char>(calls & 0xFF);
  bytes += static_cast<char>(calls >> 8);
  bytes += FitField(r.DropCarrier, 1);
  bytes += FitField(r.Baud, 5);
  bytes += FitField(r.Node, 1);
  return bytes;
}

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

std::string AnsiFlag(const std::string& stored) {
  if (stored == "Y" || stored == "y") return "\x1b[37m" + stored;
  return stored;
}

std::string PlainFlag(const std::string& ansi) {
  if (ansi == "\x1b[37mY") return "Y";
  return ansi;
}

}  // namespace

CallerCells AnsiCells(const CallerRecord& r) {
  CallerCells cells;
  cells.New = AnsiFlag(r.New);
  cells.DropCarrier = AnsiFlag(r.DropCarrier);
  std::string_view trimmed = TrimSpaces(r.Baud);
  if (trimmed.empty()) {
    cells.Baud = "\x1b[33m";
  } else if (trimmed.size() < 5) {
    cells.Baud = "\x1b[33m " + std::string(TrimTrailingSpaces(r.Baud));
  } else {
    cells.Baud = "\x1b[33m" + r.Baud;
  }
  return cells;
}

CallerCells PlainCells(const CallerRecord& r) {
  CallerCells cells = AnsiCells(r);
  cells.New = PlainFlag(cells.New);
  cells.DropCarrier = PlainFlag(cells.DropCarrier);
  cells.Baud.erase(0, 5);
  return cells;
}

}  // namespace quorvane
