// The two RIPscrip bulletins the program writes, built line by line from their line lists,
// drawn whole: every text at its position in its colour, the button bars, nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rip_draw.h"
#include "rip_test_support.h"

namespace quorvane::preview {
namespace {

using test::Draw;
using test::Drawn;
using test::Fonts;

constexpr int kW = RipPicture::kWidth, kH = RipPicture::kHeight;
const std::string kCrLf = "\r\n";
const std::string kCredit = "Made by Quorvane for BBSs";  // 25 characters
const std::string kVersion = "3.00";
const std::string kBbsName = "The Cedar Loft BBS";
const std::string kTodayText = "March 5, 2024";
// Sent once in each scene, before its first |1U, and it holds for the bars after it.
const std::string kButtonStyle = "|1B00000000LC01000009080100000001000000";

std::string Sp(size_t n) { return std::string(n, ' '); }
std::string Pad(const std::string& text, size_t width) {
  // Longer text is cut to the width as well, so the columns after it stay in place.
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}
// Caller text in a RIP scene: "\", "|" and "!" each behind a backslash.
std::string Escape(const std::string& text) {
  // Escaping makes the text longer, so it has to follow the padding; the padded width is what
  // shows on the screen.
  std::string out;
  for (const char c : text) {
    if (c == '\\' || c == '|' || c == '!') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// The picture the scene must give: texts in font 0 over the black screen, and the bulletins'
// bars, plain buttons in colour 1 with a one-pixel bevel (9 above and left, 8 below and
// right, corners 1).
class Expected {
 public:
  Expected() : pixels_(static_cast<size_t>(kW) * kH, 0) {}
  void Bar(int x0, int y0, int x1, int y1) {
    // The corners given are those of the face, and the bevel lies one pixel outside: Bar(1, 40,
    // 638, 49) paints x 0 to 639 and y 39 to 50.
    for (int y = y0 - 1; y <= y1 + 1; ++y) {
      for (int x = x0 - 1; x <= x1 + 1; ++x) {
        int c = 1;
        // The order of these tests decides the corners: 9 at the top left, 8 over it at the bottom
        // right, and the other two, where light and dark edges meet, go back to 1.
        if (y == y0 - 1 || x == x0 - 1) c = 9;
        if (y == y1 + 1 || x == x1 + 1) c = 8;
        if ((x == x1 + 1 && y == y0 - 1) || (x == x0 - 1 && y == y1 + 1)) c = 1;
        Set(x, y, c);
      }
    }
  }
  void Text(int x, int y, const std::string& text, int colour) {
    // Each character takes 8 pixels, with bit 7 of a row at the left. Clear bits paint nothing, so
    // whatever lies below stays visible.
    for (size_t i = 0; i < text.size(); ++i) {
      const auto& rows = Fonts().font8x8.rows[static_cast<unsigned char>(text[i])];
      for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
          if ((rows[static_cast<size_t>(row)] >> (7 - column)) & 1) {
            Set(x + static_cast<int>(i) * 8 + column, y + row, colour);
          }
        }
      }
    }
  }
  // Empty when the picture is this one; otherwise the first pixel that differs.
  std::string Mismatch(const RipPicture& picture) const {
    // Goes row by row, so the pixel named is the topmost one and, in its row, the leftmost.
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const int want = pixels_[static_cast<size_t>(y) * kW + static_cast<size_t>(x)];
        if (picture.At(x, y) != want) {
          return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                 std::to_string(picture.At(x, y)) + ", not " + std::to_string(want);
        }
      }
    }
    return "";
  }

 private:
  // Pixels outside the picture are dropped, so texts and bars may run over the edge.
  void Set(int x, int y, int colour) {
    if (x >= 0 && x < kW && y >= 0 && y < kH) {
      pixels_[static_cast<size_t>(y) * kW + static_cast<size_t>(x)] =
          static_cast<std::uint8_t>(colour);
    }
  }
  std::vector<std::uint8_t> pixels_;
};

// ---- Last ten callers ------------------------------------------------------------------------

struct CallerRow {
  // The fields are already padded to their columns; the scene and the expected text join them with
  // the same gaps.
  std::string name, log_off, date, from, is_new, calls, drop_carrier, baud, node;
};

CallerRow Caller(int n) {
  // The remainders vary the fields from row to row: caller 3 gets log-off "13:03", date "03-04",
  // new "Y", calls " 9 ", baud " 2400" and node "4". The call count is not padded, so caller 10,
  // with " 30 ", has the columns after it one character further right.
  return {Pad("Caller Number " + std::to_string(n), 18),
          "1" + std::to_string(n % 10) + ":0" + std::to_string(n % 7),
          "03-0" + std::to_string(n % 9 + 1),
          Pad("Town " + std::to_string(n) + ", Norway", 18),
          n % 3 == 0 ? "Y" : "N",
          " " + std::to_string(n * 3) + " ",
          n % 4 == 0 ? "Y" : "N",
          n % 2 == 0 ? "14400" : " 2400",
          std::to_string(n % 4 + 1)};
}

// The escaped groups of a row, as the scene holds them.
std::string Group1(const CallerRow& r) {
  return Escape(r.name) + r.log_off + Sp(3) + r.date + Sp(4) + Escape(r.from);
}
std::string Group2(const CallerRow& r) { return r.is_new + Sp(4) + r.calls; }
std::string Group3(const CallerRow& r) { return r.drop_carrier + Sp(3) + r.baud; }
// The row as it reads on the screen, once the continued lines are joined.
std::string CallerText(const CallerRow& r) {
  // Must match the scene's pieces without the escapes. When a gap or a group changes in one, the
  // other has to follow.
  return r.name + r.log_off + Sp(3) + r.date + Sp(4) + r.from + " " + Group2(r) + Sp(3) +
         Group3(r) + Sp(3) + r.node;
}

// A backslash at the end of a line continues the text on the next, whose leading spaces belong to
// it. Positions are pairs of base-36 digits: |@010T is x 1, y 29, where the test expects the
// credit.
std::string CallersScene(const std::vector<CallerRow>& s, int total_calls) {
  std::string f;
  const auto line = [&f](const std::string& text) { f += text + kCrLf; };
  line("!|*|c00|S0107|c08|@010T" + kCredit + Sp(30) + "\\");
  line(Sp(3) + "Quorvane ver " + kVersion);
  // The bar's corners read 01, 14, HQ, 1D, which is (1, 40) to (638, 49).
  line("!" + kButtonStyle + "|1U0114HQ1D0000|c0B|@4N1JThe Last Ten \\");
  line("Callers on " + kBbsName);
  line("!|@531VToday is " + kTodayText + "|@0328Name" + Sp(13) + "Log Off" + Sp(2) + "Date" +
       Sp(5) + "From\\");
  line(Sp(14) + "New #Calls D/C" + Sp(2) + "Baud" + Sp(2) + "Node");
  // When the field ends in a backslash, this line ends in three: the escaped pair, then the one
  // that continues the line. The colour set here, 0E or 14, holds for all ten rows.
  line("!|1U012KHQ2S0000|c0E|@012W" + Group1(s[0]) + "\\");
  line(" " + Group2(s[0]) + Sp(3) + Group3(s[0]) + Sp(3) + s[0].node);
  line("!|@0137" + Group1(s[1]) + " " + Group2(s[1]) + Sp(3) + Group3(s[1]) + "\\");
  // The gap before the baud group is split over the break: one space here and two on the next line
  // make the three that CallerText has.
  line(Sp(3) + s[1].node + "|@013I" + Group1(s[2]) + " " + Group2(s[2]) + " \\");
  line(Sp(2) + Group3(s[2]) + Sp(3) + s[2].node);
  line("!|@013T" + Group1(s[3]) + " " + Group2(s[3]) + Sp(3) + Group3(s[3]) + "\\");
  line(Sp(3) + s[3].node + "|@0145" + Group1(s[4]) + " " + Group2(s[4]) + "\\");
  line(Sp(3) + Group3(s[4]) + Sp(3) + s[4].node);
  line("!|@014H" + Group1(s[5]) + " " + Group2(s[5]) + Sp(3) + Group3(s[5]) + "\\");
  line(Sp(3) + s[5].node + "|@014T" + Group1(s[6]) + " " + Group2(s[6]) + " \\");
  line(Sp(2) + Group3(s[6]) + Sp(3) + s[6].node);
  line("!|@0155" + Group1(s[7]) + " " + Group2(s[7]) + Sp(3) + Group3(s[7]) + "\\");
  line(Sp(3) + s[7].node + "|@015G" + Group1(s[8]) + " " + Group2(s[8]) + " \\");
  line(Sp(2) + Group3(s[8]) + Sp(3) + s[8].node);
  line("!|@015S" + Group1(s[9]) + " " + Group2(s[9]) + Sp(3) + Group3(s[9]) + "\\");
  // The last |@ has no text, so it must draw nothing, and the expected picture has no entry for
  // it.
  line(Sp(3) + s[9].node + "|1U0163HQ6A0000|@4J6ITotal Calls Today: " + " " +
       std::to_string(total_calls) + " " + "|1U016WHQ750000|c0C|@017B");
  line("!|#|#|#");
  return f;
}

TEST(RipBulletins, LastTenCallersShowsEveryTextAtItsPlaceInItsColour) {
  std::vector<CallerRow> slots;
  for (int n = 1; n <= 10; ++n) slots.push_back(Caller(n));
  // Caller text with the characters the scene escapes, one of them right before a line's
  // continuation.
  slots[0].from = Pad("Back\\slash Town", 17) + "\\";
  slots[1].name = Pad("Pipe|Name!", 18);
  // A slot never written: NUL bytes, and a count of 0.
  slots[9] = {std::string(18, '\0'), std::string(5, '\0'), std::string(5, '\0'),
              std::string(18, '\0'), std::string(1, '\0'), " 0 ",
              std::string(1, '\0'),  std::string(5, '\0'), std::string(1, '\0')};

  const Drawn d = Draw(CallersScene(slots, 12), "LASTTEN.RIP");
  // The message is evaluated only when the check fails, so the index is not used on an empty list.
  EXPECT_TRUE(d.problems.empty()) << d.problems[0];

  Expected want;
  want.Text(1, 29, kCredit + Sp(30) + Sp(3) + "Quorvane ver " + kVersion, 8);
  want.Bar(1, 40, 638, 49);
  want.Text(167, 55, "The Last Ten Callers on " + kBbsName, 11);
  want.Text(183, 67, "Today is " + kTodayText, 11);
  want.Text(3, 80,
            "Name" + Sp(13) + "Log Off" + Sp(2) + "Date" + Sp(5) + "From" + Sp(14) +
                "New #Calls D/C" + Sp(2) + "Baud" + Sp(2) + "Node",
            11);
  want.Bar(1, 92, 638, 100);
  // The rows are 11 or 12 pixels apart without a fixed step, so they are listed; the first is 2W,
  // 2 * 36 + 32 = 104.
  const int row_y[10] = {104, 115, 126, 137, 149, 161, 173, 185, 196, 208};
  for (size_t n = 0; n < 10; ++n) want.Text(1, row_y[n], CallerText(slots[n]), 14);
  want.Bar(1, 219, 638, 226);
  want.Text(163, 234, "Total Calls Today:  12 ", 14);
  want.Bar(1, 248, 638, 257);
  // The whole screen is compared, so a stray pixel fails the test as well as a missing one.
  EXPECT_EQ(want.Mismatch(d.picture), "");
}

// ---- Last ten new users ----------------------------------------------------------------------

struct NewUserRow {
  std::string name, log_off, date, from, baud, node;
};

NewUserRow NewUser(int n) {
  // User 3 gets log-off "23:13", date "02-23", baud "Local" and node "2".
  return {Pad("New User " + std::to_string(n), 18),
          "2" + std::to_string(n % 4) + ":1" + std::to_string(n % 10),
          "02-2" + std::to_string(n % 9),
          Pad("Village " + std::to_string(n), 18),
          n % 3 == 0 ? "Local" : "33600",
          std::to_string(n % 2 + 1)};
}
// Escaped for the scene, plain for the expected text, so both share one layout. Only name and
// place can hold the special characters.
std::string Head(const NewUserRow& r, bool escaped) {
  const auto text = [escaped](const std::string& t) { return escaped ? Escape(t) : t; };
  return text(r.name) + " " + r.log_off + Sp(7) + r.date + Sp(5) + text(r.from);
}

std::string NewUsersScene(const std::vector<NewUserRow>& r) {
  std::string f;
  const auto line = [&f](const std::string& text) { f += text + kCrLf; };
  const auto head = [&r](size_t i) { return Head(r[i], true); };
  line("!|*|c00|S0107|c08|@010K" + kCredit + Sp(30) + "\\");
  line(Sp(6) + "Quorvane ver " + kVersion);
  line("!" + kButtonStyle + "|1U010VHQ140000|c0B|@2Z1CThe Last Ten \\");
  line("New Users on " + kBbsName);
  // The heading breaks inside the word "Node"; the joined text must have no gap there.
  line("!|@011ZName" + Sp(14) + "Log Off" + Sp(5) + "Date on" + Sp(4) + "From" + Sp(19) + "Baud" +
       Sp(7) + "N\\");
  line("ode|1U0129HQ2I0000|c0E|@012O" + head(0) + " \\");
  line(Sp(4) + r[0].baud + Sp(7) + r[0].node);
  // The seven spaces before the node stand before the break in some rows and are split five and
  // two in others. Both forms must look the same on the screen.
  line("!|@0132" + head(1) + Sp(5) + r[1].baud + Sp(7) + "\\");
  line(r[1].node + "|@013H" + head(2) + Sp(5) + r[2].baud + Sp(5) + "\\");
  line(Sp(2) + r[2].node);
  line("!|@013W" + head(3) + Sp(5) + r[3].baud + Sp(7) + "\\");
  line(r[3].node + "|@014A" + head(4) + Sp(5) + r[4].baud + Sp(5) + "\\");
  line(Sp(2) + r[4].node);
  line("!|@014P" + head(5) + Sp(5) + r[5].baud + Sp(7) + "\\");
  line(r[5].node + "|@0153" + head(6) + Sp(5) + r[6].baud + Sp(5) + "\\");
  line(Sp(2) + r[6].node);
  line("!|@015H" + head(7) + Sp(5) + r[7].baud + Sp(7) + "\\");
  line(r[7].node + "|@015U" + head(8) + Sp(5) + r[8].baud + Sp(5) + "\\");
  line(Sp(2) + r[8].node);
  line("!|@0167" + head(9) + Sp(5) + r[9].baud + Sp(7) + "\\");
  // The bar is 6K to 6V, so y 236 to 247, and the |@ after it again has no text.
  line(r[9].node + "|1U016KHQ6V0000|c0C|@0271");
  line("!|#|#|#");
  return f;
}

TEST(RipBulletins, LastTenNewUsersShowsEveryTextAtItsPlaceInItsColour) {
  std::vector<NewUserRow> rows;
  for (int n = 1; n <= 10; ++n) rows.push_back(NewUser(n));
  // All three escaped characters in one field. The padding adds a space after the backslash, so
  // here it does not touch a line break.
  rows[2].from = Pad("Bang! Pipe| Town\\", 18);
  // One character shorter than the other baud values, which moves this row's node one place to the
  // left.
  rows[4].baud = " 300";
  // A row of nothing but NUL bytes; they go into the scene as they are, and the rows around it
  // must keep their places.
  rows[8] = {std::string(18, '\0'), std::string(5, '\0'), std::string(5, '\0'),
             std::string(18, '\0'), std::string(5, '\0'), std::string(1, '\0')};

  const Drawn d = Draw(NewUsersScene(rows), "LASTNEW.RIP");
  EXPECT_TRUE(d.problems.empty()) << d.problems[0];

  Expected want;
  want.Text(1, 20, kCredit + Sp(30) + Sp(6) + "Quorvane ver " + kVersion, 8);
  want.Bar(1, 31, 638, 40);
  want.Text(107, 48, "The Last Ten New Users on " + kBbsName, 11);
  want.Text(1, 71,
            "Name" + Sp(14) + "Log Off" + Sp(5) + "Date on" + Sp(4) + "From" + Sp(19) + "Baud" +
                Sp(7) + "Node",
            11);
  want.Bar(1, 81, 638, 90);
  const int row_y[10] = {96, 110, 125, 140, 154, 169, 183, 197, 210, 223};
  for (size_t n = 0; n < 10; ++n) {
    // The same gaps as in the scene: 5 before the baud and 7 after it.
    want.Text(1, row_y[n], Head(rows[n], false) + Sp(5) + rows[n].baud + Sp(7) + rows[n].node, 14);
  }
  want.Bar(1, 236, 638, 247);
  EXPECT_EQ(want.Mismatch(d.picture), "");
}

}  // namespace
}  // namespace quorvane::preview
