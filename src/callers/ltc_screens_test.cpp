/*
 * Checks the three last-ten-callers screens, both byte for byte and by the layout of single rows.
 * Most tests render one mixed table of ten records with fixed header values and compare the result
 * with text in a readable byte notation, where {SP*3} is three spaces and {00*5} five NULs. Others
 * split the screen into lines, replay cursor moves to find columns, or join the RIP continuation
 * lines before comparing. Records pass through the encoder and decoder first, so the screens see
 * fields at their stored widths.
 */
#include "callers/ltc_screens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/byte_notation.h"
#include "tests/support/records.h"
#include "tests/support/screen_lines.h"

namespace quorvane::test {
namespace {

// A record as it comes back from Quorvane.dat.
CallerRecord Stored(const char* name, const char* log_off, const char* date, const char* from,
                    const char* new_flag, std::int16_t calls, const char* drop_carrier,
                    const char* baud, const char* node) {
  // The round trip pads short fields to their stored width, so "JANE ROE" comes back as 18
  // characters. The column test relies on this when it compares whole fields.
  return DecodeCallerRecord(EncodeCallerRecord(
      CallerRecordOf(name, log_off, date, from, new_flag, calls, drop_carrier, baud, node)));
}

// Decoding NULs gives fields of full width filled with NUL bytes, not empty strings, and a call
// count of 0.
CallerRecord NeverWritten() { return DecodeCallerRecord(std::string(kCallerRecordLength, '\0')); }

// A new user, a dropped carrier, a lower-case "y", a blank speed, a three-digit speed,
// and five records of a history file that was never written.
CallerTable MixedTable() {
  // The order matters: the column test picks slots 1 and 2 by position, and the expected screens
  // list the rows in this order.
  return {
      Stored("NEW CALLER", "11:31", "12/22", "Dayton, OH", "Y", 1, "N", "2400", "1"),
      Stored("JANE ROE", "11:09", "12/22", "Columbus, OH", "N", 2, "Y", "14400", "2"),
      Stored("JOHN DOE", "10:47", "12/22", "Akron, OH", "y", 12, "N", "Local", "1"),
      Stored("OLD TIMER", "09:15", "12/21", "Toledo, OH", "N", 3, "N", "     ", "3"),
      Stored("SLOW MODEM", "08:02", "12/21", "Lima, OH", "N", 1, "N", "300", "4"),
      NeverWritten(),
      NeverWritten(),
      NeverWritten(),
      NeverWritten(),
      NeverWritten(),
  };
}

// The total of 12 appears on the screens as " 12 ", with a space on each side that the expected
// lines include.
const LtcScreenValues kValues{"The Quiet Harbor", "December 22,2026", 12};

TEST(LtcScreensTest, AnsiScreenOfMixedTable) {
  // NULs pass through to the screen unchanged. They are not spaces, so the speed is not treated as
  // blank and gets the yellow code without an extra leading space.
  constexpr std::string_view kNulRow =
      "{00*18}{ESC}[1C{00*5}{SP*3}{00*5}{SP*2}{00*18}{ESC}[3C{00}{SP*3}{ESC}[33m 0 {SP*4}"
      "{00}{SP*3}{ESC}[33m{00*5}{SP*2}{00}";
  // The rows cover the cell rules: "Y" and "y" both turn white, "2400" gains a leading space,
  // "14400" and "Local" fill the field as they are, and OLD TIMER's blank speed leaves only the
  // colour code before the two spaces and the node.
  const std::string expected = File({
      "{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m",
      "{ESC}[0;1;30mQuorvane Bulletin Creator{ESC}[35CQuorvane ver 3.00",
      "{ESC}[0;34m{CD*80}",
      "{ESC}[4;1H{ESC}[18C{ESC}[1;36mThe Last Ten Callers on The Quiet Harbor",
      "{ESC}[24CToday is December 22,2026",
      "Name{ESC}[15CLog off{SP*2}Date{SP*4}From{ESC}[14CNew #Calls D/C{SP*2}Baud{SP*2}Node",
      "{ESC}[7;1H{ESC}[0;34m{CD*80}",
      "{ESC}[8;1H{ESC}[1;33m"
      "NEW CALLER{SP*8}{ESC}[1C11:31{SP*3}12/22{SP*2}Dayton, OH{SP*8}{ESC}[3C{ESC}[37mY"
      "{SP*3}{ESC}[33m 1 {SP*4}N{SP*3}{ESC}[33m 2400{SP*2}1",
      "JANE ROE{SP*10}{ESC}[1C11:09{SP*3}12/22{SP*2}Columbus, OH{SP*6}{ESC}[3CN"
      "{SP*3}{ESC}[33m 2 {SP*4}{ESC}[37mY{SP*3}{ESC}[33m14400{SP*2}2",
      "JOHN DOE{SP*10}{ESC}[1C10:47{SP*3}12/22{SP*2}Akron, OH{SP*9}{ESC}[3C{ESC}[37my"
      "{SP*3}{ESC}[33m 12 {SP*4}N{SP*3}{ESC}[33mLocal{SP*2}1",
      "OLD TIMER{SP*9}{ESC}[1C09:15{SP*3}12/21{SP*2}Toledo, OH{SP*8}{ESC}[3CN"
      "{SP*3}{ESC}[33m 3 {SP*4}N{SP*3}{ESC}[33m{SP*2}3",
      "SLOW MODEM{SP*8}{ESC}[1C08:02{SP*3}12/21{SP*2}Lima, OH{SP*10}{ESC}[3CN"
      "{SP*3}{ESC}[33m 1 {SP*4}N{SP*3}{ESC}[33m 300{SP*2}4",
      kNulRow,
      kNulRow,
      kNulRow,
      kNulRow,
      kNulRow,
      "{ESC}[18;1H{ESC}[0;34m{CD*80}",
      "{ESC}[19;1H{ESC}[26C{ESC}[1;33mTotal Calls Today:  12 ",
      "{ESC}[0;34m{CD*80}",
      "{ESC}[21;1H{ESC}[1;31m",
      "",
      "{ESC}[0m{ESC}[255D",
  });
  EXPECT_EQ(LtcAnsiScreen(MixedTable(), kValues), expected);
}

TEST(LtcScreensTest, PlainScreenOfMixedTable) {
  // Here the gaps are real spaces instead of cursor moves, and the speed has no colour code.
  constexpr std::string_view kNulRow =
      "{00*18} {00*5}{SP*3}{00*5}{SP*2}{00*18}{SP*2}{00}{SP*3} 0 {SP*4}{00}{SP*2}{00*5}{SP*2}{00}";
  // JOHN DOE's lower-case "y" keeps its white code even on the plain screen, while the upper-case
  // "Y" of the first two rows is bare. The short speeds keep the leading space they had on the
  // ANSI screen.
  const std::string expected = File({
      "Quorvane Bulletin Creator{SP*33}Quorvane ver 3.00",
      "{CD*78}",
      "{SP*22}The Last Ten Callers on The Quiet Harbor",
      "{SP*24}Today is{SP*2}December 22,2026",
      "Name{SP*15}Log off{SP*2}Date{SP*4}From{SP*13}New #Calls D/C Baud{SP*2}Node",
      "{CD*78}",
      "NEW CALLER{SP*8} 11:31{SP*3}12/22{SP*2}Dayton, OH{SP*8}{SP*2}Y{SP*3} 1 {SP*4}N{SP*2}"
      " 2400{SP*2}1",
      "JANE ROE{SP*10} 11:09{SP*3}12/22{SP*2}Columbus, OH{SP*6}{SP*2}N{SP*3} 2 {SP*4}Y{SP*2}"
      "14400{SP*2}2",
      "JOHN DOE{SP*10} 10:47{SP*3}12/22{SP*2}Akron, OH{SP*9}{SP*2}{ESC}[37my{SP*3} 12 {SP*4}N"
      "{SP*2}Local{SP*2}1",
      "OLD TIMER{SP*9} 09:15{SP*3}12/21{SP*2}Toledo, OH{SP*8}{SP*2}N{SP*3} 3 {SP*4}N{SP*2}"
      "{SP*2}3",
      "SLOW MODEM{SP*8} 08:02{SP*3}12/21{SP*2}Lima, OH{SP*10}{SP*2}N{SP*3} 1 {SP*4}N{SP*2}"
      " 300{SP*2}4",
      kNulRow,
      kNulRow,
      kNulRow,
      kNulRow,
      kNulRow,
      "{CD*78}",
      "{SP*26}Total Calls Today:  12 ",
      "{CD*78}",
  });
  EXPECT_EQ(LtcPlainScreen(MixedTable(), kValues), expected);
}

TEST(LtcScreensTest, RipScreenOfMixedTable) {
  // Group 1 of a never-written record: name, log-off time, date and place all NULs.
  const std::string nul_group1 = "{00*18}{00*5}{SP*3}{00*5}{SP*4}{00*18}";
  // Rows 6, 8 and 10 break before the node; rows 7 and 9 break inside the gap after the count, so
  // one space of that gap stands before the backslash and two open the next line. The node of row
  // 10 is not here, because it shares a line with the call total.
  const std::string rows_6_to_10[] = {
      "!|@014H" + nul_group1 + " {00}{SP*4} 0 {SP*3}{00}{SP*3}{00*5}{5C}",
      "{SP*3}{00}|@014T" + nul_group1 + " {00}{SP*4} 0  {5C}",
      "{SP*2}{00}{SP*3}{00*5}{SP*3}{00}",
      "!|@0155" + nul_group1 + " {00}{SP*4} 0 {SP*3}{00}{SP*3}{00*5}{5C}",
      "{SP*3}{00}|@015G" + nul_group1 + " {00}{SP*4} 0  {5C}",
      "{SP*2}{00}{SP*3}{00*5}{SP*3}{00}",
      "!|@015S" + nul_group1 + " {00}{SP*4} 0 {SP*3}{00}{SP*3}{00*5}{5C}",
  };
  // The first five rows break at different places: row 1 after group 1, rows 2 and 4 before the
  // node, row 3 inside the gap after the count, and row 5 right after the count. A line that
  // starts with a node also carries the start of the next row.
  const std::string expected = File({
      "!|*|c00|S0107|c08|@010TQuorvane Bulletin Creator{SP*30}{5C}",
      "{SP*3}Quorvane ver 3.00",
      "!|1B00000000LC01000009080100000001000000|1U0114HQ1D0000|c0B|@4N1JThe Last Ten {5C}",
      "Callers on The Quiet Harbor",
      "!|@531VToday is December 22,2026|@0328Name{SP*13}Log Off{SP*2}Date{SP*5}From{5C}",
      "{SP*14}New #Calls D/C{SP*2}Baud{SP*2}Node",
      "!|1U012KHQ2S0000|c0E|@012WNEW CALLER{SP*8}11:31{SP*3}12/22{SP*4}Dayton, OH{SP*8}{5C}",
      " Y{SP*4} 1 {SP*3}N{SP*3} 2400{SP*3}1",
      "!|@0137JANE ROE{SP*10}11:09{SP*3}12/22{SP*4}Columbus, OH{SP*6} N{SP*4} 2 {SP*3}Y{SP*3}"
      "14400{5C}",
      "{SP*3}2|@013IJOHN DOE{SP*10}10:47{SP*3}12/22{SP*4}Akron, OH{SP*9} {ESC}[37my{SP*4} 12  {5C}",
      "{SP*2}N{SP*3}Local{SP*3}1",
      "!|@013TOLD TIMER{SP*9}09:15{SP*3}12/21{SP*4}Toledo, OH{SP*8} N{SP*4} 3 {SP*3}N{SP*3}{5C}",
      "{SP*3}3|@0145SLOW MODEM{SP*8}08:02{SP*3}12/21{SP*4}Lima, OH{SP*10} N{SP*4} 1 {5C}",
      "{SP*3}N{SP*3} 300{SP*3}4",
      rows_6_to_10[0],
      rows_6_to_10[1],
      rows_6_to_10[2],
      rows_6_to_10[3],
      rows_6_to_10[4],
      rows_6_to_10[5],
      rows_6_to_10[6],
      "{SP*3}{00}|1U0163HQ6A0000|@4J6ITotal Calls Today:  12 |1U016WHQ750000|c0C|@017B",
      "!|#|#|#",
  });
  EXPECT_EQ(LtcRipScreen(MixedTable(), kValues), expected);
}

// Makes one rendering of the bulletin.
using Render = std::string (*)(const CallerTable&, const LtcScreenValues&);

// Pins the number of lines in each rendering and the line that holds the total. In the RIP scene
// further commands follow the total on the same line, so the expected ending includes them.
TEST(LtcScreensTest, TotalCallsTodayClosesItsLine) {
  static const struct {
    const char* what;
    Render render;
    size_t line_count;
    size_t total_line;  // counted from 1
    const char* line_end;
  } cases[] = {
      {"ansi", LtcAnsiScreen, 23, 19, "Total Calls Today:  12 "},
      {"ascii", LtcPlainScreen, 19, 18, "Total Calls Today:  12 "},
      {"rip", LtcRipScreen, 23, 22, "Total Calls Today:  12 |1U016WHQ750000|c0C|@017B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = SplitLines(c.render(MixedTable(), kValues));
    // Stops this test before the index below if the count is wrong, so a missing line is not read.
    ASSERT_EQ(lines.size(), c.line_count);
    const std::string& line = lines[c.total_line - 1];
    const std::string end = Bytes(c.line_end);
    // Without this check a line shorter than the ending would make the unsigned subtraction below
    // wrap around.
    ASSERT_GE(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end);
  }
}

// The column each text byte of a line lands in, from column 1: text bytes advance one
// column, {ESC}[nC moves n forward, {ESC}[r;cH goes to column c, other sequences
// (colours) take no room.
std::map<int, char> Columns(const std::string& line) {
  // Columns that a cursor move skips get no entry, so a gap can be told from a written space. In
  // the first ANSI row the name fills columns 1 to 18, {ESC}[1C skips 19, and the log-off time
  // starts at 20.
  std::map<int, char> at;
  int column = 1;
  for (size_t i = 0; i < line.size();) {
    if (line[i] != '\x1b') {
      at[column++] = line[i++];
      continue;
    }
    // The search starts after the escape byte and the "[", and the first of these letters ends the
    // sequence. What lies between is its parameters.
    const size_t last = line.find_first_of("ABCDHJKmhl", i + 2);
    // A sequence without a final letter ends the scan, and the columns found so far are returned.
    if (last == std::string::npos) break;
    const std::string params = line.substr(i + 2, last - i - 2);
    if (line[last] == 'C') column += std::stoi(params);
    // Takes the number after the semicolon, so "8;1" gives column 1. The row number is ignored,
    // because each line is examined alone.
    if (line[last] == 'H') column = std::stoi(params.substr(params.find(';') + 1));
    i = last + 1;
  }
  return at;
}

// A column with no entry reads as NUL, so text that is shifted or cut short by a gap fails the
// comparison instead of closing up.
std::string TextAt(const std::map<int, char>& at, int column, size_t width) {
  std::string text;
  for (int c = column; c < column + static_cast<int>(width); ++c) {
    auto it = at.find(c);
    text += it == at.end() ? '\0' : it->second;
  }
  return text;
}

// Uses only slots 1 and 2, which have one-digit counts and five-character speed cells. A two-digit
// count such as slot 3's 12 would push the later columns one to the right. The ANSI columns run
// ahead of the plain ones by one from the new-user flag and by two from the speed, which follows
// from the wider gaps there.
TEST(LtcScreensTest, RowColumns) {
  static const struct {
    const char* what;
    Render render;
    size_t line;  // counted from 1
    size_t slot;  // counted from 1
    int log_off, date, from, new_flag, calls, drop_carrier, baud, node;
    const char* new_text;
    const char* calls_text;
    const char* drop_text;
    const char* baud_text;
  } cases[] = {
      {"ansi slot 1", LtcAnsiScreen, 8, 1, 20, 28, 35, 56, 60, 67, 71, 78, "Y", " 1 ", "N",
       " 2400"},
      {"ansi slot 2", LtcAnsiScreen, 9, 2, 20, 28, 35, 56, 60, 67, 71, 78, "N", " 2 ", "Y",
       "14400"},
      {"ascii slot 1", LtcPlainScreen, 7, 1, 20, 28, 35, 55, 59, 66, 69, 76, "Y", " 1 ", "N",
       " 2400"},
      {"ascii slot 2", LtcPlainScreen, 8, 2, 20, 28, 35, 55, 59, 66, 69, 76, "N", " 2 ", "Y",
       "14400"},
  };
  const CallerTable table = MixedTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CallerRecord& r = table[c.slot - 1];
    // The line and slot numbers count from 1, so both are reduced by one for indexing.
    const std::map<int, char> at = Columns(SplitLines(c.render(table, kValues))[c.line - 1]);
    EXPECT_EQ(TextAt(at, 1, 18), r.Name);
    EXPECT_EQ(TextAt(at, c.log_off, 5), r.LogOff);
    EXPECT_EQ(TextAt(at, c.date, 5), r.Date);
    EXPECT_EQ(TextAt(at, c.from, 18), r.From);
    EXPECT_EQ(TextAt(at, c.new_flag, 1), c.new_text);
    EXPECT_EQ(TextAt(at, c.calls, 3), c.calls_text);
    EXPECT_EQ(TextAt(at, c.drop_carrier, 1), c.drop_text);
    EXPECT_EQ(TextAt(at, c.baud, 5), c.baud_text);
    EXPECT_EQ(TextAt(at, c.node, 1), r.Node);
    // The map is ordered by column, so its last key is the rightmost column written. Trailing
    // spaces after the node would fail here.
    EXPECT_EQ(at.rbegin()->first, c.node) << "the node ends the row";
  }
}

// Joined at its continuation backslashes, every row of the scene reads group 1, " ",
// group 2, three spaces, group 3, three spaces, node, wherever its line breaks fall.
TEST(LtcScreensTest, RipRowsReadTheSameOnceJoined) {
  CallerTable table;
  // Identical records in all ten slots mean that any difference between the joined rows comes from
  // the line breaks alone.
  table.fill(Stored("SAME CALLER", "10:00", "12/22", "Kent, OH", "N", 7, "Y", "2400", "5"));
  std::string scene = LtcRipScreen(table, kValues);
  // Removes the backslash, CR and LF together. The caller text here holds no backslash of its own,
  // so only continuations match.
  for (size_t at; (at = scene.find("\\\r\n")) != std::string::npos;) scene.erase(at, 3);
  const std::string row = Bytes(
      "SAME CALLER{SP*7}10:00{SP*3}12/22{SP*4}Kent, OH{SP*10} N{SP*4} 7 {SP*3}Y{SP*3} 2400"
      "{SP*3}5");
  static const char* const kRowPositions[] = {"|@012W", "|@0137", "|@013I", "|@013T", "|@0145",
                                              "|@014H", "|@014T", "|@0155", "|@015G", "|@015S"};
  for (const char* position : kRowPositions) {
    SCOPED_TRACE(position);
    const size_t start = scene.find(position);
    ASSERT_NE(start, std::string::npos);
    // Each position marker is six characters long, such as "|@012W", and the row text starts right
    // after it.
    const size_t text = start + 6;
    // A row ends at the next command's "|" or at the line's CR. This works because the caller text
    // here contains neither.
    const size_t end = scene.find_first_of("|\r", text);
    EXPECT_EQ(scene.substr(text, end - text), row);
  }
}

// Caller text reaches every screen harmless: control bytes become "?", and in the RIP
// scene "\", "|" and "!" are escaped, so the reader takes them as text. A place ending
// in "\" right before a continuation gives "\\" and then the continuation "\".
TEST(LtcScreensTest, CallerTextIsMadeSafe) {
  CallerTable table;
  table.fill(NeverWritten());
  // The place is exactly 18 characters, so no padding separates its final backslash from the
  // continuation that follows group 1. The speed "96|0" is four characters when its leading space
  // is chosen; escaping to five comes later and does not change that.
  table[0] = Stored("Bob|\\!\x1b[2J", "1\x1b:00", "1!/2|", "Up|Down!Left\\Rt\x1bX\\", "Y", 1,
                    "\x1b", "96|0", "!");
  // Only the RIP case needs two lines, because the first row breaks after group 1. The "|", "!"
  // and "\" stay as typed on the ANSI and plain screens.
  static const struct {
    const char* what;
    Render render;
    size_t first_line;  // counted from 1
    std::vector<std::string_view> lines;
  } cases[] = {
      {"ansi",
       LtcAnsiScreen,
       8,
       {"{ESC}[8;1H{ESC}[1;33mBob|{5C}!?[2J{SP*8}{ESC}[1C1?:00{SP*3}1!/2|{SP*2}"
        "Up|Down!Left{5C}Rt?X{5C}{ESC}[3C{ESC}[37mY{SP*3}{ESC}[33m 1 {SP*4}?{SP*3}{ESC}[33m 96|0"
        "{SP*2}!"}},
      {"ascii",
       LtcPlainScreen,
       7,
       {"Bob|{5C}!?[2J{SP*8} 1?:00{SP*3}1!/2|{SP*2}Up|Down!Left{5C}Rt?X{5C}{SP*2}Y{SP*3} 1 "
        "{SP*4}?{SP*2} 96|0{SP*2}!"}},
      {"rip",
       LtcRipScreen,
       7,
       {"!|1U012KHQ2S0000|c0E|@012WBob{5C}|{5C}{5C}{5C}!?[2J{SP*8}1?:00{SP*3}1{5C}!/2{5C}|"
        "{SP*4}Up{5C}|Down{5C}!Left{5C}{5C}Rt?X{5C}{5C}{5C}",
        " Y{SP*4} 1 {SP*3}?{SP*3} 96{5C}|0{SP*3}{5C}!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> lines = SplitLines(c.render(table, kValues));
    // Makes sure that every expected line exists before the loop indexes it.
    ASSERT_GE(lines.size(), c.first_line - 1 + c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(lines[c.first_line - 1 + i], Bytes(c.lines[i])) << "line " << c.first_line + i;
    }
  }
}

// The sysop's and the system's own texts pass unchanged, also into the RIP scene.
TEST(LtcScreensTest, BbsNameIsNotEscaped) {
  // Both "|" and "!" would gain a backslash in the RIP scene if this name were treated as caller
  // text.
  const LtcScreenValues values{"Pipe|Dream!", "May 1,2026", 0};
  static const struct {
    const char* what;
    Render render;
    size_t line;
    const char* text;
  } cases[] = {
      {"ansi", LtcAnsiScreen, 4,
       "{ESC}[4;1H{ESC}[18C{ESC}[1;36mThe Last Ten Callers on Pipe|Dream!"},
      {"ascii", LtcPlainScreen, 3, "{SP*22}The Last Ten Callers on Pipe|Dream!"},
      {"rip", LtcRipScreen, 4, "Callers on Pipe|Dream!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SplitLines(c.render(MixedTable(), values))[c.line - 1], Bytes(c.text));
  }
}

}  // namespace
}  // namespace quorvane::test
