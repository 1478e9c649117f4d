// The caller history's record (Quorvane.dat, 56 bytes), the table of the last ten
// callers, and the cell texts its screens and the dispatch read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// One record with its text fields held at their full widths (spaces and NULs as stored).
struct CallerRecord {
  std::string Name;         // offset 0, 18 bytes
  std::string LogOff;       // offset 18, 5 bytes, hh:mm
  std::string Date;         // offset 23, 5 bytes, mm/dd
  std::string From;         // offset 28, 18 bytes
  std::string New;          // offset 46, 1 byte
  std::int16_t Calls = 0;   // offset 47, signed 16-bit little-endian
  std::string DropCarrier;  // offset 49, 1 byte
  std::string Baud;         // offset 50, 5 bytes
  std::string Node;         // offset 55, 1 byte
};

inline constexpr size_t kCallerRecordLength = 56;
// hh:mm, the width of LogOff.
inline constexpr size_t kCallerLogOffWidth = 5;

// The 56 bytes of a record; each text cut or filled out with spaces to its width.
std::string EncodeCallerRecord(const CallerRecord& record);
// A record from exactly 56 bytes.
CallerRecord DecodeCallerRecord(std::string_view bytes);

// Slots 1-10 (index 0-9), slot 1 the newest caller.
using CallerTable = std::array<CallerRecord, 10>;

// A flag as a record stores it: "Y" or "N", and the empty text for a flag never set.
std::string FlagText(bool flag);
std::string FlagText(std::optional<bool> flag);

// One cell text in its two parts: the system's own bytes in front ("{ESC}[37m",
// "{ESC}[33m", the speed's leading space) and the caller's bytes from the record after
// them. Screens sanitise the caller part only.
struct CellParts {
  std::string Prefix;
  std::string Stored;
  std::string Joined() const { return Prefix + Stored; }
};

// The speed cell rule, shared by both bulletins: the stored field stripped of spaces
// (0x20 only) at both ends; when that is shorter than five, one space in front of the
// field without its trailing spaces; else the five stored bytes. A blank field gives the
// empty text, so the rest of its row moves five columns to the left.
CellParts SpeedCell(std::string_view stored_baud);

// The three cells whose text differs between the two forms of a row, in parts.
struct CallerCellParts {
  CellParts New;
  CellParts DropCarrier;
  CellParts Baud;
};

// The three cells whose text differs between the two forms of a row.
struct CallerCells {
  std::string New;
  std::string DropCarrier;
  std::string Baud;
};

// The ANSI cell texts: a stored "Y"/"y" flag gets "{ESC}[37m" in front; the speed is
// "{ESC}[33m" and its speed cell.
CallerCellParts AnsiCellParts(const CallerRecord& record);
// The same cells, each prefix and caller part joined.
CallerCells AnsiCells(const CallerRecord& record);
// The plain cell texts, formed from the ANSI ones: the speed loses its five-byte prefix;
// a flag cell of exactly "{ESC}[37mY" becomes "Y", any other stays as it is.
CallerCellParts PlainCellParts(const CallerRecord& record);
// The same cells, each prefix and caller part joined.
CallerCells PlainCells(const CallerRecord& record);

}  // namespace quorvane
