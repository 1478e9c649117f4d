#include "newusers/ltnu_screens.h"

#include <array>
#include <string>
#include <string_view>

#include "common/caller_text.h"
#include "common/lines.h"
#include "common/texts.h"

namespace quorvane {
namespace {

// One table row as a rendering writes it: every cell is caller text made safe for that
// rendering, and the speed is in its display form.
struct RowCells {
  std::string Name;
  std::string LogOff;
  std::string Date;
  std::string From;
  std::string Baud;
  std::string Node;
};

std::array<RowCells, 10> CellsOf(const NewUserTable& table, Sanitiser safe) {
  std::array<RowCells, 10> rows;
  for (size_t i = 0; i < table.size(); ++i) {
    const NewUserRecord& r = table[i];
    rows[i] = RowCells{
        safe(r.Name), safe(r.LogOff), safe(r.Date), safe(r.From), safe(BaudDisplay(r.Baud)),
        safe(r.Node)};
  }
  return rows;
}

// The cursor moves skip the columns between the cells: Name 1-18, LogOff from 20, Date
// from 32, From from 42, Baud from 65, and Node six columns after the end of Baud.
std::string AnsiRow(const RowCells& c) {
  return c.Name + "\x1b[1C" + c.LogOff + "\x1b[7C" + c.Date + "\x1b[5C" + c.From + "\x1b[5C" +
         c.Baud + Repeat(' ', 6) + c.Node;
}

std::string PlainRow(const RowCells& c) {
  return c.Name + " " + c.LogOff + Repeat(' ', 7) + c.Date + Repeat(' ', 5) + c.From +
         Repeat(' ', 5) + c.Baud + Repeat(' ', 4) + c.Node;
}

// The part of a RIP row that always stands together on one line.
std::string RipRowHead(const RowCells& c) {
  return c.Name + " " + c.LogOff + Repeat(' ', 7) + c.Date + Repeat(' ', 5) + c.From;
}

}  // namespace

std::string LtnuAnsiScreen(const NewUserTable& table, std::string_view bbs_name) {
  const std::array<RowCells, 10> rows = CellsOf(table, SafeText);
  LineBuilder out;
  out.Line("\x1b[?7h\x1b[40m\x1b[2J\x1b[40m");
  out.Line("\x1b[0;1;30m", kCreditText, "\x1b[32CQuorvane ver ", kVersionText);
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[4;1H\x1b[18C\x1b[1;36mThe Last Ten New Users on ", bbs_name);
  out.Line(Repeat(' ', 6));
  out.Line("Name\x1b[15CLog off", Repeat(' ', 4), "Date On", Repeat(' ', 4),
           "From\x1b[19CBaud\x1b[5CNode");
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[8;1H\x1b[1;33m", AnsiRow(rows[0]));
  for (size_t i = 1; i < rows.size(); ++i) out.Line(AnsiRow(rows[i]));
  out.Line("\x1b[0;34m", Rule(78));
  out.Line("\x1b[1;31m");
  out.Line("\x1b[0m\x1b[255D");
  return out.text();
}

std::string LtnuPlainScreen(const NewUserTable& table, std::string_view bbs_name) {
  const std::array<RowCells, 10> rows = CellsOf(table, SafeText);
  LineBuilder out;
  out.Line(kCreditText, Repeat(' ', 32), "Quorvane ver ", kVersionText);
  out.Line(Rule(77));
  out.Line(Repeat(' ', 18), "The Last Ten New Users on ", bbs_name);
  out.Line(" ");
  out.Line("Name", Repeat(' ', 15), "Log off", Repeat(' ', 4), "Date On", Repeat(' ', 4), "From",
           Repeat(' ', 19), "Baud", Repeat(' ', 3), "Node");
  out.Line(Rule(77));
  for (const RowCells& row : rows) out.Line(PlainRow(row));
  out.Line(Rule(77));
  return out.text();
}

// Each row is one text command at x 1 and its own y: row 1 at 2O, then 32, 3H, 3W, 4A,
// 4P, 53, 5H, 5U and 67. Rows 2 to 9 go in pairs over three lines, and a line break
// inside a command is a trailing backslash. Caller text is escaped for RIPscrip; the
// BBS name is the sysop's and is written as configured.
std::string LtnuRipScreen(const NewUserTable& table, std::string_view bbs_name) {
  const std::array<RowCells, 10> r = CellsOf(table, SafeRipText);
  const std::string sp2 = Repeat(' ', 2);
  const std::string sp4 = Repeat(' ', 4);
  const std::string sp5 = Repeat(' ', 5);
  const std::string sp7 = Repeat(' ', 7);
  LineBuilder out;
  out.Line("!|*|c00|S0107|c08|@010K", kCreditText, Repeat(' ', 30), "\\");
  out.Line(Repeat(' ', 6), "Quorvane ver ", kVersionText);
  out.Line("!|1B00000000LC01000009080100000001000000|1U010VHQ140000|c0B|@2Z1CThe Last Ten \\");
  out.Line("New Users on ", bbs_name);
  out.Line("!|@011ZName", Repeat(' ', 14), "Log Off", sp5, "Date on", sp4, "From", Repeat(' ', 19),
           "Baud", sp7, "N\\");
  out.Line("ode|1U0129HQ2I0000|c0E|@012O", RipRowHead(r[0]), " \\");
  out.Line(sp4, r[0].Baud, sp7, r[0].Node);
  out.Line("!|@0132", RipRowHead(r[1]), sp5, r[1].Baud, sp7, "\\");
  out.Line(r[1].Node, "|@013H", RipRowHead(r[2]), sp5, r[2].Baud, sp5, "\\");
  out.Line(sp2, r[2].Node);
  out.Line("!|@013W", RipRowHead(r[3]), sp5, r[3].Baud, sp7, "\\");
  out.Line(r[3].Node, "|@014A", RipRowHead(r[4]), sp5, r[4].Baud, sp5, "\\");
  out.Line(sp2, r[4].Node);
  out.Line("!|@014P", RipRowHead(r[5]), sp5, r[5].Baud, sp7, "\\");
  out.Line(r[5].Node, "|@0153", RipRowHead(r[6]), sp5, r[6].Baud, sp5, "\\");
  out.Line(sp2, r[6].Node);
  out.Line("!|@015H", RipRowHead(r[7]), sp5, r[7].Baud, sp7, "\\");
  out.Line(r[7].Node, "|@015U", RipRowHead(r[8]), sp5, r[8].Baud, sp5, "\\");
  out.Line(sp2, r[8].Node);
  out.Line("!|@0167", RipRowHead(r[9]), sp5, r[9].Baud, sp7, "\\");
  out.Line(r[9].Node, "|1U016KHQ6V0000|c0C|@0271");
  out.Line("!|#|#|#");
  return out.text();
}

std::string LtnuScreen(Rendering rendering, const NewUserTable& table, std::string_view bbs_name) {
  switch (rendering) {
    case Rendering::kAnsi:
      return LtnuAnsiScreen(table, bbs_name);
    case Rendering::kPlain:
      return LtnuPlainScreen(table, bbs_name);
    case Rendering::kRip:
      break;
  }
  return LtnuRipScreen(table, bbs_name);
}

}  // namespace quorvane
