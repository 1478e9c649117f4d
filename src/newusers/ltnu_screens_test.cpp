/*
 * Checks the three renderings of the new-user table, first byte for byte against literal screens
 * in a brace notation, where {SP*6} is six spaces and {5C} a backslash. The ANSI and RIP output is
 * then read back as a terminal would take it: Drawn replays the cursor moves of one line into a
 * column buffer, and RipTexts joins, splits and unescapes the scene into text commands. This
 * second pass shows where the cells land and what is left of them after escaping, which is hard to
 * see in the literals.
 */
#include "newusers/ltnu_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/byte_notation.h"
#include "tests/support/records.h"
#include "tests/support/screen_lines.h"

namespace quorvane::test {
namespace {

// The fields are zero bytes at their stored widths, 18 + 18 + 5 + 5 + 5 + 1 = 52. The arguments
// run Name, From, Date, LogOff, Baud, Node, which is not the order a row shows them in.
NewUserRecord NeverWritten() {
  return NewUserRecordOf("{00*18}", "{00*18}", "{00*5}", "{00*5}", "{00*5}", "{00}");
}

// Stored records as the reloaded history holds them: the usual speeds, a 4-character and a
// blank speed, a row whose every cell carries RIPscrip specials or control bytes, and
// three slots never written.
NewUserTable SampleTable() {
  // The empty slots are 6, 8 and 10. The RIP scene writes rows 2 to 9 in pairs, so they test the
  // first row of two pairs and the single last row.
  return NewUserTable{
      NewUserRecordOf("NEW CALLER{SP*8}", "Springfield, IL{SP*3}", "12/22", "11:31", "2400{SP}",
                      "1"),
      NewUserRecordOf("JANE ROE{SP*10}", "Dallas, TX{SP*8}", "12/21", "09:05", "300{SP*2}", "2"),
      NewUserRecordOf("SYSOP{SP*13}", "Local{SP*13}", "12/20", "23:59", "{SP*5}", "1"),
      NewUserRecordOf("A|B{5C}C!D{ESC}[2J{SP*7}", "Back{5C}slash{01}{02}{SP*6}", "12!19",
                      "1|:0{7F}", "!|{5C}{SP*2}", "{5C}"),
      NewUserRecordOf("LOCAL TEST{SP*8}", "Node Two{SP*10}", "12/18", "08:00", "Local", "2"),
      NeverWritten(),
      NewUserRecordOf("BOB SMITH{SP*9}", "Austin, TX{SP*8}", "12/17", "22:10", "14400", "3"),
      NeverWritten(),
      NewUserRecordOf("OLD TIMER{SP*9}", "Reno, NV{SP*10}", "12/16", "07:45", "{SP}300{SP}",
                      "{1A}"),
      NeverWritten(),
  };
}

// The sysop's name is written as configured, "|" and a final backslash included.
constexpr const char* kBbsName = "Dream|Line BBS{5C}";

TEST(LtnuScreensTest, AnsiScreen) {
  // Printable specials such as "|" and the backslash pass through unchanged, while ESC, 01, 02, 7F
  // and 1A each come out as "?", so the sequence stored in row 4's name does not clear the screen.
  // Zero bytes are kept as they are.
  const std::string expected = File({
      "{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m",
      "{ESC}[0;1;30mQuorvane Bulletin Creator{ESC}[32CQuorvane ver 3.00",
      "{ESC}[0;34m{CD*78}",
      "{ESC}[4;1H{ESC}[18C{ESC}[1;36mThe Last Ten New Users on Dream|Line BBS{5C}",
      "{SP*6}",
      "Name{ESC}[15CLog off{SP*4}Date On{SP*4}From{ESC}[19CBaud{ESC}[5CNode",
      "{ESC}[0;34m{CD*78}",
      "{ESC}[8;1H{ESC}[1;33m"
      "NEW CALLER{SP*8}{ESC}[1C11:31{ESC}[7C12/22{ESC}[5CSpringfield, IL{SP*3}{ESC}[5C"
      "{SP}2400{SP*6}1",
      "JANE ROE{SP*10}{ESC}[1C09:05{ESC}[7C12/21{ESC}[5CDallas, TX{SP*8}{ESC}[5C{SP}300{SP*6}2",
      "SYSOP{SP*13}{ESC}[1C23:59{ESC}[7C12/20{ESC}[5CLocal{SP*13}{ESC}[5C{SP*6}1",
      "A|B{5C}C!D?[2J{SP*7}{ESC}[1C1|:0?{ESC}[7C12!19{ESC}[5CBack{5C}slash??{SP*6}{ESC}[5C"
      "{SP}!|{5C}{SP*6}{5C}",
      "LOCAL TEST{SP*8}{ESC}[1C08:00{ESC}[7C12/18{ESC}[5CNode Two{SP*10}{ESC}[5CLocal{SP*6}2",
      "{00*18}{ESC}[1C{00*5}{ESC}[7C{00*5}{ESC}[5C{00*18}{ESC}[5C{00*5}{SP*6}{00}",
      "BOB SMITH{SP*9}{ESC}[1C22:10{ESC}[7C12/17{ESC}[5CAustin, TX{SP*8}{ESC}[5C14400{SP*6}3",
      "{00*18}{ESC}[1C{00*5}{ESC}[7C{00*5}{ESC}[5C{00*18}{ESC}[5C{00*5}{SP*6}{00}",
      "OLD TIMER{SP*9}{ESC}[1C07:45{ESC}[7C12/16{ESC}[5CReno, NV{SP*10}{ESC}[5C{SP*2}300{SP*6}?",
      "{00*18}{ESC}[1C{00*5}{ESC}[7C{00*5}{ESC}[5C{00*18}{ESC}[5C{00*5}{SP*6}{00}",
      "{ESC}[0;34m{CD*78}",
      "{ESC}[1;31m",
      "{ESC}[0m{ESC}[255D",
  });
  EXPECT_EQ(LtnuAnsiScreen(SampleTable(), Bytes(kBbsName)), expected);
}

TEST(LtnuScreensTest, PlainScreen) {
  // Cells are joined by spaces here instead of cursor moves, and four spaces rather than six stand
  // before the node. A blank speed contributes nothing, so in the SYSOP row the gap of five and
  // the gap of four meet.
  const std::string expected = File({
      "Quorvane Bulletin Creator{SP*32}Quorvane ver 3.00",
      "{CD*77}",
      "{SP*18}The Last Ten New Users on Dream|Line BBS{5C}",
      "{SP}",
      "Name{SP*15}Log off{SP*4}Date On{SP*4}From{SP*19}Baud{SP*3}Node",
      "{CD*77}",
      "NEW CALLER{SP*8}{SP}11:31{SP*7}12/22{SP*5}Springfield, IL{SP*3}{SP*5}{SP}2400{SP*4}1",
      "JANE ROE{SP*10}{SP}09:05{SP*7}12/21{SP*5}Dallas, TX{SP*8}{SP*5}{SP}300{SP*4}2",
      "SYSOP{SP*13}{SP}23:59{SP*7}12/20{SP*5}Local{SP*13}{SP*5}{SP*4}1",
      "A|B{5C}C!D?[2J{SP*7}{SP}1|:0?{SP*7}12!19{SP*5}Back{5C}slash??{SP*6}{SP*5}"
      "{SP}!|{5C}{SP*4}{5C}",
      "LOCAL TEST{SP*8}{SP}08:00{SP*7}12/18{SP*5}Node Two{SP*10}{SP*5}Local{SP*4}2",
      "{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*4}{00}",
      "BOB SMITH{SP*9}{SP}22:10{SP*7}12/17{SP*5}Austin, TX{SP*8}{SP*5}14400{SP*4}3",
      "{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*4}{00}",
      "OLD TIMER{SP*9}{SP}07:45{SP*7}12/16{SP*5}Reno, NV{SP*10}{SP*5}{SP*2}300{SP*4}?",
      "{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*4}{00}",
      "{CD*77}",
  });
  const std::string screen = LtnuPlainScreen(SampleTable(), Bytes(kBbsName));
  EXPECT_EQ(screen, expected);
  // A never-written row is as long as a row with a 5-character speed.
  const std::vector<std::string> lines = SplitLines(screen);
  ASSERT_EQ(lines.size(), 17u);
  // Both rows come to 18 + 1 + 5 + 7 + 5 + 5 + 18 + 5 + 5 + 4 + 1 = 74 bytes. Index 11 is table
  // row 6, after six heading lines; zero bytes count toward the length like printed ones.
  EXPECT_EQ(lines[11].size(), 74u);
  EXPECT_EQ(lines[12].size(), 74u);
}

TEST(LtnuScreensTest, RipScreen) {
  // Row 4 shows the escaping: its name gains a backslash before each of three specials, making the
  // cell 21 bytes although 18 are drawn. Its node, a lone backslash, is doubled and opens the next
  // line, apart from the continuation mark that ends the row's own line.
  const std::string expected = File({
      "!|*|c00|S0107|c08|@010KQuorvane Bulletin Creator{SP*30}{5C}",
      "{SP*6}Quorvane ver 3.00",
      "!|1B00000000LC01000009080100000001000000|1U010VHQ140000|c0B|@2Z1CThe Last Ten {5C}",
      "New Users on Dream|Line BBS{5C}",
      "!|@011ZName{SP*14}Log Off{SP*5}Date on{SP*4}From{SP*19}Baud{SP*7}N{5C}",
      "ode|1U0129HQ2I0000|c0E|@012O"
      "NEW CALLER{SP*8}{SP}11:31{SP*7}12/22{SP*5}Springfield, IL{SP*3}{SP}{5C}",
      "{SP*4}{SP}2400{SP*7}1",
      "!|@0132JANE ROE{SP*10}{SP}09:05{SP*7}12/21{SP*5}Dallas, TX{SP*8}{SP*5}{SP}300{SP*7}{5C}",
      "2|@013HSYSOP{SP*13}{SP}23:59{SP*7}12/20{SP*5}Local{SP*13}{SP*5}{SP*5}{5C}",
      "{SP*2}1",
      "!|@013WA{5C}|B{5C}{5C}C{5C}!D?[2J{SP*7}{SP}1{5C}|:0?{SP*7}12{5C}!19{SP*5}"
      "Back{5C}{5C}slash??{SP*6}{SP*5}{SP}{5C}!{5C}|{5C}{5C}{SP*7}{5C}",
      "{5C}{5C}|@014ALOCAL TEST{SP*8}{SP}08:00{SP*7}12/18{SP*5}Node Two{SP*10}{SP*5}Local"
      "{SP*5}{5C}",
      "{SP*2}2",
      "!|@014P{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*7}{5C}",
      "{00}|@0153BOB SMITH{SP*9}{SP}22:10{SP*7}12/17{SP*5}Austin, TX{SP*8}{SP*5}14400{SP*5}{5C}",
      "{SP*2}3",
      "!|@015H{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*7}{5C}",
      "{00}|@015UOLD TIMER{SP*9}{SP}07:45{SP*7}12/16{SP*5}Reno, NV{SP*10}{SP*5}{SP*2}300"
      "{SP*5}{5C}",
      "{SP*2}?",
      "!|@0167{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*7}{5C}",
      "{00}|1U016KHQ6V0000|c0C|@0271",
      "!|#|#|#",
  });
  EXPECT_EQ(LtnuRipScreen(SampleTable(), Bytes(kBbsName)), expected);
}

// What an ANSI terminal draws on one screen line: the text of column c at index c. Cursor
// moves skip columns without drawing; colour and mode sequences draw nothing. Columns
// nothing was drawn to hold 0x01, which caller text never carries once made safe.
constexpr char kUntouched = '\x01';

std::string Drawn(std::string_view line) {
  // The tests fill buffers of the same 120 characters, so comparing whole strings also shows that
  // nothing was drawn outside the expected text.
  std::string cells(120, kUntouched);
  size_t column = 1;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = i + 2;
      // Parameters run up to the first letter, which names the command, so ?7h and 0;1;30m are
      // passed over whole.
      while (end < line.size() &&
             !((line[end] >= 'A' && line[end] <= 'Z') || (line[end] >= 'a' && line[end] <= 'z'))) {
        ++end;
      }
      const std::string params(line.substr(i + 2, end - i - 2));
      const char command = end < line.size() ? line[end] : '\0';
      if (command == 'C') column += std::stoul(params);
      // A move left stops at column 1. Without the cap [255D would wrap the unsigned column; from
      // column 5 the cap is 4, which lands on 1.
      if (command == 'D') column -= std::min(column - 1, size_t{std::stoul(params)});
      // One line is drawn at a time, so the row is ignored: 8;1 gives column 1.
      if (command == 'H') column = std::stoul(params.substr(params.find(';') + 1));
      i = end + 1;
      continue;
    }
    if (column >= cells.size()) cells.resize(column + 1, kUntouched);
    // Other bytes, zero included, fill one column each, which is why a never-written row keeps its
    // width.
    cells[column++] = line[i++];
  }
  return cells;
}

// `text` drawn from `column` on, over columns that were untouched.
void Place(std::string& cells, size_t column, std::string_view text) {
  cells.replace(column, text.size(), text);
}

TEST(LtnuScreensTest, AnsiColumnsOnScreen) {
  const std::vector<std::string> lines =
      SplitLines(LtnuAnsiScreen(SampleTable(), "Quorvane Test BBS"));
  ASSERT_EQ(lines.size(), 20u);

  // The credit text fills columns 1 to 25, and the move of 32 from column 26 reaches 58. The 13
  // characters of "Quorvane ver " then put the version at 71.
  std::string header(120, kUntouched);
  Place(header, 1, "Quorvane Bulletin Creator");
  Place(header, 58, "Quorvane ver ");
  Place(header, 71, "3.00");
  EXPECT_EQ(Drawn(lines[1]), header) << "screen line 2";

  std::string title(120, kUntouched);
  Place(title, 19, "The Last Ten New Users on Quorvane Test BBS");
  EXPECT_EQ(Drawn(lines[3]), title) << "screen line 4";

  std::string titles(120, kUntouched);
  Place(titles, 1, "Name");
  Place(titles, 20, "Log off    Date On    From");
  Place(titles, 65, "Baud");
  Place(titles, 74, "Node");
  EXPECT_EQ(Drawn(lines[5]), titles) << "screen line 6";

  // Each row as drawn: the cells as shown, and where Node lands after the speed.
  static const struct {
    const char* name;
    const char* log_off;
    const char* date;
    const char* from;
    const char* baud;
    const char* node;
    // Node starts six columns after the speed ends: 65 + 5 + 6 = 76 for five characters, 75 for
    // the four of " 300" and 71 for a blank speed. The stored "300" and "2400" are shown with one
    // space in front, while "14400" fills the cell as it is.
    size_t node_column;
  } rows[] = {
      {"NEW CALLER{SP*8}", "11:31", "12/22", "Springfield, IL{SP*3}", "{SP}2400", "1", 76},
      {"JANE ROE{SP*10}", "09:05", "12/21", "Dallas, TX{SP*8}", "{SP}300", "2", 75},
      {"SYSOP{SP*13}", "23:59", "12/20", "Local{SP*13}", "", "1", 71},
      {"A|B{5C}C!D?[2J{SP*7}", "1|:0?", "12!19", "Back{5C}slash??{SP*6}", "{SP}!|{5C}", "{5C}", 75},
      {"LOCAL TEST{SP*8}", "08:00", "12/18", "Node Two{SP*10}", "Local", "2", 76},
      {"{00*18}", "{00*5}", "{00*5}", "{00*18}", "{00*5}", "{00}", 76},
      {"BOB SMITH{SP*9}", "22:10", "12/17", "Austin, TX{SP*8}", "14400", "3", 76},
      {"{00*18}", "{00*5}", "{00*5}", "{00*18}", "{00*5}", "{00}", 76},
      {"OLD TIMER{SP*9}", "07:45", "12/16", "Reno, NV{SP*10}", "{SP*2}300", "?", 76},
      {"{00*18}", "{00*5}", "{00*5}", "{00*18}", "{00*5}", "{00}", 76},
  };
  for (size_t k = 0; k < std::size(rows); ++k) {
    std::string expected(120, kUntouched);
    Place(expected, 1, Bytes(rows[k].name));
    Place(expected, 20, Bytes(rows[k].log_off));
    Place(expected, 32, Bytes(rows[k].date));
    Place(expected, 42, Bytes(rows[k].from));
    // The six spaces after the speed are characters, not a cursor move, so they count as drawn.
    Place(expected, 65, Bytes(rows[k].baud) + "      ");
    Place(expected, rows[k].node_column, Bytes(rows[k].node));
    EXPECT_EQ(Drawn(lines[7 + k]), expected) << "table row " << k + 1;
  }
}

// One text command of a RIP scene as the terminal takes it: where it stands, its text
// with the escapes taken out, and the file line the command begins on.
struct RipText {
  size_t line;
  // Both coordinates stay the two base-36 digits of the command and are compared as written: 2O is
  // 2 * 36 + 24 = 96.
  std::string x;
  std::string y;
  std::string text;
  bool operator==(const RipText&) const = default;
};

// GoogleTest finds this by name and uses it to print a command when a comparison fails.
void PrintTo(const RipText& t, std::ostream* os) {
  *os << "line " << t.line << " at (" << t.x << "," << t.y << ") \"" << t.text << "\"";
}

// Joins continued lines (an odd run of backslashes at the end: the last one continues
// the command), splits each "!" line into commands at unescaped "|" and keeps the text
// commands "|@xxyytext".
std::vector<RipText> RipTexts(const std::string& file) {
  std::vector<RipText> texts;
  std::string command;
  size_t command_line = 0;
  // Stays true from a line that opens with "!" across its continued lines, which are read from
  // their first character.
  bool in_scene = false;
  auto finish = [&] {
    // A text command has at least five characters, "@" and two digits each for x and y, so @0271
    // is kept with empty text. Others, such as c08, are dropped, and the buffer is cleared either
    // way.
    if (command.size() >= 5 && command[0] == '@') {
      texts.push_back(
          {command_line, command.substr(1, 2), command.substr(3, 2), command.substr(5)});
    }
    command.clear();
  };
  const std::vector<std::string> lines = SplitLines(file);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = lines[n];
    size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') {
      ++backslashes;
    }
    // Two backslashes at the end are one escaped backslash and leave the line complete; three are
    // that and the continuation mark.
    const bool continued = backslashes % 2 == 1;
    if (continued) line.remove_suffix(1);
    size_t i = 0;
    if (!in_scene) {
      if (line.empty() || line[0] != '!') continue;
      in_scene = true;
      i = 1;
    }
    for (; i < line.size(); ++i) {
      if (line[i] == '|') {
        finish();
        // The second row of a pair starts behind the first row's node, so its command takes that
        // later line: 9 for table row 3.
        command_line = n + 1;
      } else {
        // The escaped character is taken over without being looked at, so "\|" adds a pipe to the
        // text instead of starting a command.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        command += line[i];
      }
    }
    // The command stays open over a continued line, which lets "N" and "ode" join to Node; a
    // complete line closes it, and the next one needs its own "!".
    if (!continued) {
      finish();
      in_scene = false;
    }
  }
  return texts;
}

TEST(LtnuScreensTest, RipSceneAsTheTerminalDrawsIt) {
  const std::string scene = LtnuRipScreen(SampleTable(), "Quorvane Test BBS");
  const std::vector<RipText> expected = {
      {1, "01", "0K", Bytes("Quorvane Bulletin Creator{SP*30}{SP*6}Quorvane ver 3.00")},
      {3, "2Z", "1C", "The Last Ten New Users on Quorvane Test BBS"},
      {5, "01", "1Z", Bytes("Name{SP*14}Log Off{SP*5}Date on{SP*4}From{SP*19}Baud{SP*7}Node")},
      // Rows 1 to 10: the row head, five spaces, the speed, seven spaces, the node; rows
      // 2 to 9 in pairs, the second of a pair beginning on the line after the first.
      {6, "01", "2O",
       Bytes("NEW CALLER{SP*8}{SP}11:31{SP*7}12/22{SP*5}Springfield, IL{SP*3}{SP*5}{SP}2400"
             "{SP*7}1")},
      {8, "01", "32",
       Bytes("JANE ROE{SP*10}{SP}09:05{SP*7}12/21{SP*5}Dallas, TX{SP*8}{SP*5}{SP}300{SP*7}2")},
      {9, "01", "3H", Bytes("SYSOP{SP*13}{SP}23:59{SP*7}12/20{SP*5}Local{SP*13}{SP*5}{SP*7}1")},
      {11, "01", "3W",
       Bytes("A|B{5C}C!D?[2J{SP*7}{SP}1|:0?{SP*7}12!19{SP*5}Back{5C}slash??{SP*6}{SP*5}"
             "{SP}!|{5C}{SP*7}{5C}")},
      {12, "01", "4A",
       Bytes("LOCAL TEST{SP*8}{SP}08:00{SP*7}12/18{SP*5}Node Two{SP*10}{SP*5}Local{SP*7}2")},
      {14, "01", "4P", Bytes("{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*7}{00}")},
      {15, "01", "53",
       Bytes("BOB SMITH{SP*9}{SP}22:10{SP*7}12/17{SP*5}Austin, TX{SP*8}{SP*5}14400{SP*7}3")},
      {17, "01", "5H", Bytes("{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*7}{00}")},
      {18, "01", "5U",
       Bytes("OLD TIMER{SP*9}{SP}07:45{SP*7}12/16{SP*5}Reno, NV{SP*10}{SP*5}{SP*2}300{SP*7}?")},
      {20, "01", "67", Bytes("{00*18}{SP}{00*5}{SP*7}{00*5}{SP*5}{00*18}{SP*5}{00*5}{SP*7}{00}")},
      {21, "02", "71", ""},
  };
  const std::vector<RipText> texts = RipTexts(scene);
  // The fourteen commands are three headings, ten rows and a last one with no text. The count is
  // checked first because the loop indexes both lists.
  ASSERT_EQ(texts.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(texts[i], expected[i]) << "text command " << i + 1;
  }
}

}  // namespace
}  // namespace quorvane::test
