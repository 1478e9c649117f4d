#include "callers/ltc_screens.h"

#include <array>

#include "common/caller_text.h"
#include "common/lines.h"
#include "common/texts.h"

namespace quorvane {
namespace {

// The texts of one row as a screen writes them: every cell that comes from the record
// made safe for the screen, the system's own cell prefixes kept as they are.
struct RowTexts {
  std::string Name;
  std::string LogOff;
  std::string Date;
  std::string From;
  std::string New;
  std::string Calls;
  std::string DropCarrier;
  std::string Baud;
  std::string Node;
};

RowTexts MakeRowTexts(const CallerRecord& r, const CallerCellParts& cells, Sanitiser safe) {
  RowTexts t;
  t.Name = safe(r.Name);
  t.LogOff = safe(r.LogOff);
  t.Date = safe(r.Date);
  t.From = safe(r.From);
  t.New = cells.New.Prefix + safe(cells.New.Stored);
  t.Calls = NumberText(r.Calls);
  t.DropCarrier = cells.DropCarrier.Prefix + safe(cells.DropCarrier.Stored);
  t.Baud = cells.Baud.Prefix + safe(cells.Baud.Stored);
  t.Node = safe(r.Node);
  return t;
}

using CellForm = CallerCellParts (*)(const CallerRecord&);

std::array<RowTexts, 10> MakeRows(const CallerTable& table, CellForm cells, Sanitiser safe) {
  std::array<RowTexts, 10> rows;
  for (size_t i = 0; i < table.size(); ++i) rows[i] = MakeRowTexts(table[i], cells(table[i]), safe);
  return rows;
}

// The ANSI row: cursor moves stand in for the gaps before the log-off time and the
// new-user flag, so with a one-digit count and a five-character speed the row spans
// 78 columns.
void AnsiRowLine(LineBuilder& lines, std::string_view prefix, const RowTexts& t) {
  lines.Line(prefix, t.Name, "\x1b[1C", t.LogOff, "   ", t.Date, "  ", t.From, "\x1b[3C", t.New,
             "   \x1b[33m", t.Calls, "    ", t.DropCarrier, "   ", t.Baud, "  ", t.Node);
}

// The plain row: 76 columns with a one-digit count and a five-character speed.
void PlainRowLine(LineBuilder& lines, const RowTexts& t) {
  lines.Line(t.Name, " ", t.LogOff, "   ", t.Date, "  ", t.From, "  ", t.New, "   ", t.Calls,
             "    ", t.DropCarrier, "  ", t.Baud, "  ", t.Node);
}

// The three groups a RIP row is made of; the scene breaks its lines between them.
std::string RipGroup1(const RowTexts& t) {
  return t.Name + t.LogOff + "   " + t.Date + "    " + t.From;
}
std::string RipGroup2(const RowTexts& t) { return t.New + "    " + t.Calls; }
std::string RipGroup3(const RowTexts& t) { return t.DropCarrier + "   " + t.Baud; }

}  // namespace

std::string LtcAnsiScreen(const CallerTable& table, const LtcScreenValues& values) {
  const std::array<RowTexts, 10> rows = MakeRows(table, AnsiCellParts, SafeText);
  LineBuilder lines;
  lines.Line("\x1b[?7h\x1b[40m\x1b[2J\x1b[40m");
  lines.Line("\x1b[0;1;30m", kCreditText, "\x1b[35CQuorvane ver ", kVersionText);
  lines.Line("\x1b[0;34m", Rule(80));
  lines.Line("\x1b[4;1H\x1b[18C\x1b[1;36mThe Last Ten Callers on ", values.BbsName);
  lines.Line("\x1b[24CToday is ", values.TodayText);
  lines.Line("Name\x1b[15CLog off  Date    From\x1b[14CNew #Calls D/C  Baud  Node");
  lines.Line("\x1b[7;1H\x1b[0;34m", Rule(80));
  // Slot 1 places the cursor on row 8 and selects bold yellow; the other rows follow on.
  AnsiRowLine(lines, "\x1b[8;1H\x1b[1;33m", rows[0]);
  for (size_t i = 1; i < 10; ++i) AnsiRowLine(lines, "", rows[i]);
  lines.Line("\x1b[18;1H\x1b[0;34m", Rule(80));
  lines.Line("\x1b[19;1H\x1b[26C\x1b[1;33mTotal Calls Today: ", NumberText(values.TotalCallsToday));
  lines.Line("\x1b[0;34m", Rule(80));
  lines.Line("\x1b[21;1H\x1b[1;31m");
  lines.Line();
  lines.Line("\x1b[0m\x1b[255D");
  return lines.text();
}

std::string LtcPlainScreen(const CallerTable& table, const LtcScreenValues& values) {
  const std::array<RowTexts, 10> rows = MakeRows(table, PlainCellParts, SafeText);
  LineBuilder lines;
  lines.Line(kCreditText, Repeat(' ', 33), "Quorvane ver ", kVersionText);
  lines.Line(Rule(78));
  lines.Line(Repeat(' ', 22), "The Last Ten Callers on ", values.BbsName);
  lines.Line(Repeat(' ', 24), "Today is  ", values.TodayText);
  lines.Line("Name", Repeat(' ', 15), "Log off  Date    From", Repeat(' ', 13),
             "New #Calls D/C Baud  Node");
  lines.Line(Rule(78));
  for (const RowTexts& row : rows) PlainRowLine(lines, row);
  lines.Line(Rule(78));
  lines.Line(Repeat(' ', 26), "Total Calls Today: ", NumberText(values.TotalCallsToday));
  lines.Line(Rule(78));
  return lines.text();
}

// A line ending in a backslash continues its text command on the next line. The rows
// break at different places; joined, each reads group 1, " ", group 2, three spaces,
// group 3, three spaces, node.
std::string LtcRipScreen(const CallerTable& table, const LtcScreenValues& values) {
  const std::array<RowTexts, 10> row = MakeRows(table, PlainCellParts, SafeRipText);
  LineBuilder lines;
  lines.Line("!|*|c00|S0107|c08|@010T", kCreditText, Repeat(' ', 30), "\\");
  lines.Line("   Quorvane ver ", kVersionText);
  lines.Line("!|1B00000000LC01000009080100000001000000|1U0114HQ1D0000|c0B|@4N1JThe Last Ten \\");
  lines.Line("Callers on ", values.BbsName);
  lines.Line("!|@531VToday is ", values.TodayText, "|@0328Name", Repeat(' ', 13),
             "Log Off  Date     From\\");
  lines.Line(Repeat(' ', 14), "New #Calls D/C  Baud  Node");
  lines.Line("!|1U012KHQ2S0000|c0E|@012W", RipGroup1(row[0]), "\\");
  lines.Line(" ", RipGroup2(row[0]), "   ", RipGroup3(row[0]), "   ", row[0].Node);
  lines.Line("!|@0137", RipGroup1(row[1]), " ", RipGroup2(row[1]), "   ", RipGroup3(row[1]), "\\");
  lines.Line("   ", row[1].Node, "|@013I", RipGroup1(row[2]), " ", RipGroup2(row[2]), " \\");
  lines.Line("  ", RipGroup3(row[2]), "   ", row[2].Node);
  lines.Line("!|@013T", RipGroup1(row[3]), " ", RipGroup2(row[3]), "   ", RipGroup3(row[3]), "\\");
  lines.Line("   ", row[3].Node, "|@0145", RipGroup1(row[4]), " ", RipGroup2(row[4]), "\\");
  lines.Line("   ", RipGroup3(row[4]), "   ", row[4].Node);
  lines.Line("!|@014H", RipGroup1(row[5]), " ", RipGroup2(row[5]), "   ", RipGroup3(row[5]), "\\");
  lines.Line("   ", row[5].Node, "|@014T", RipGroup1(row[6]), " ", RipGroup2(row[6]), " \\");
  lines.Line("  ", RipGroup3(row[6]), "   ", row[6].Node);
  lines.Line("!|@0155", RipGroup1(row[7]), " ", RipGroup2(row[7]), "   ", RipGroup3(row[7]), "\\");
  lines.Line("   ", row[7].Node, "|@015G", RipGroup1(row[8]), " ", RipGroup2(row[8]), " \\");
  lines.Line("  ", RipGroup3(row[8]), "   ", row[8].Node);
  lines.Line("!|@015S", RipGroup1(row[9]), " ", RipGroup2(row[9]), "   ", RipGroup3(row[9]), "\\");
  lines.Line("   ", row[9].Node,
             "|1U0163HQ6A0000|@4J6ITotal Calls Today: ", NumberText(values.TotalCallsToday),
             "|1U016WHQ750000|c0C|@017B");
  lines.Line("!|#|#|#");
  return lines.text();
}

std::string LtcScreen(Rendering rendering, const CallerTable& table,
                      const LtcScreenValues& values) {
  switch (rendering) {
    case Rendering::kAnsi:
      return LtcAnsiScreen(table, values);
    case Rendering::kPlain:
      return LtcPlainScreen(table, values);
    case Rendering::kRip:
      break;
  }
  return LtcRipScreen(table, values);
}

}  // namespace quorvane
