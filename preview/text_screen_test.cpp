/*
 * Checks the screen guard and the drawing at two levels: DrawableLength alone with a table of byte
 * sequences, then DrawTextScreen through the PNG it returns. The drawing tests decode that PNG and
 * look at the colours inside single character cells, so they hold whatever way the image was
 * compressed. Refused files are checked by the exact text of the RunFailure, partly drawn ones by
 * the lines gathered in the problems vector. The last test covers the PNG helpers the others rest
 * on, by writing a small palette picture and reading it back.
 */
#include "text_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "png_file.h"
#include "tests/support/byte_notation.h"

namespace quorvane::preview {
namespace {

using test::Bytes;

// The expected number is the offset of the first byte that would be drawn on row 2 or deeper, or
// the whole length when there is none. Moves alone never cut: in "up again" three line feeds reach
// row 3, the sequence goes back to row 0, and all 8 bytes count.
TEST(DrawableLengthTest, FileIsCutAtTheFirstByteDrawnBelowTheLastRow) {
  struct Case {
    const char* what;
    const char* bytes;  // byte notation
    size_t drawable;    // with two rows
  };
  // Columns wrap late. After 152 spaces the cursor is on row 1, column 72; the tab takes it to
  // column 80, still on row 1, and only the X turns that into row 2, so 153 bytes are drawable.
  // Likewise column 200 is 199 counted from 0, and 199 / 80 adds two rows at once.
  const Case cases[] = {
      {"empty", "", 0},
      {"two lines", "A{0D}{0A}B", 4},
      {"a third line", "A{0D}{0A}B{0D}{0A}C", 6},
      {"line ends alone draw nothing", "{0D}{0A}{0D}{0A}{0D}{0A}{0A}", 7},
      {"a lone CR stays on its row", "A{0D}B{0D}C{0D}{0A}D", 8},
      {"160 columns fill two rows", "{SP*159}X", 160},
      {"the 161st character wraps to the third row", "{SP*160}X", 160},
      {"a tab moves on, the wrap comes with the next character", "{SP*152}{09}X", 153},
      {"cursor to row 2 stays", "A{ESC}[2;1HB", 8},
      {"cursor to row 3 is cut", "A{ESC}[3;1HB", 7},
      {"cursor to a far row is cut", "A{ESC}[30000;1HB", 11},
      {"a column past the last wraps", "{ESC}[1;200HX", 8},
      {"down", "{ESC}[5BX", 4},
      {"next line", "{ESC}[2EX", 4},
      {"up again", "{0A}{0A}{0A}{ESC}[3AX", 8},
      {"forward past the end", "{ESC}[200CX", 6},
      {"save and restore", "{0A}{ESC}[s{0A}{0A}{0A}{ESC}[uX", 11},
      {"a clear screen goes home", "{0A}{0A}{0A}{ESC}[2JX", 8},
      {"a sequence cut short", "A{ESC}[31", 5},
      {"colour sequences draw nothing", "{ESC}[0;1;33mA{ESC}[255D", 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DrawableLength(Bytes(c.bytes), 2), c.drawable) << c.what;
  }
}

// The colours of the cells of a text picture: each 8x16 cell's set of colours.
std::vector<std::uint32_t> CellColours(const RgbPicture& picture, int row, int column) {
  // Colours are kept once each, in the order met from the top left pixel. A cell of one colour
  // therefore gives a vector of one element, which is why comparing with {0} proves a cell wholly
  // black.
  std::vector<std::uint32_t> colours;
  for (int y = row * 16; y < row * 16 + 16; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      std::uint32_t colour = picture.At(x, y);
      if (std::find(colours.begin(), colours.end(), colour) == colours.end()) {
        colours.push_back(colour);
      }
    }
  }
  return colours;
}

// The failure of a screen that gives no picture: its one line.
std::string NoPicture(std::string_view bytes, std::string_view name,
                      std::vector<std::string>& problems) {
  try {
    DrawTextScreen(bytes, name, problems);
  } catch (const RunFailure& failure) {
    return failure.what();
  }
  // Reached only when no RunFailure came. ADD_FAILURE marks the test failed but does not leave the
  // function, so an empty string is still returned to the caller's comparison.
  ADD_FAILURE() << name << " gave a picture";
  return {};
}

// Besides decoding, this checks that the size DrawTextScreen reports is the size of the decoded
// pixels, for every picture drawn through it.
RgbPicture Draw(const std::string& bytes, std::vector<std::string>& problems) {
  const TextPicture text = DrawTextScreen(bytes, "test.ans", problems);
  const RgbPicture picture = DecodePng(text.png);
  EXPECT_EQ(picture.width, text.width);
  EXPECT_EQ(picture.height, text.height);
  return picture;
}

TEST(DrawTextScreenTest, EightyColumnsOfEightPixelsSixteenARowInTheTerminalColours) {
  std::vector<std::string> problems;
  // Row 1: "A" in the default light grey; row 3 column 3: a red "X"; a bold yellow "#"
  // after it.
  RgbPicture picture = Draw(Bytes("A{0D}{0A}{0D}{0A}{ESC}[2C{ESC}[31mX{ESC}[1;33m#"), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 48);
  auto has = [](const std::vector<std::uint32_t>& colours, std::uint32_t colour) {
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
  };
  // Rows and columns count from 0 here. Two line ends lead to row 2, the forward move by 2 puts
  // the X in column 2, and the "#" follows in column 3.
  EXPECT_TRUE(has(CellColours(picture, 0, 0), 0xAAAAAA));
  EXPECT_TRUE(has(CellColours(picture, 2, 2), 0xAA0000));
  EXPECT_TRUE(has(CellColours(picture, 2, 3), 0xFFFF55));
  // Everything else is black.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 80; ++column) {
      if ((row == 0 && column == 0) || (row == 2 && (column == 2 || column == 3))) continue;
      EXPECT_EQ(CellColours(picture, row, column), std::vector<std::uint32_t>{0})
          << "row " << row << " column " << column;
    }
  }
}

TEST(DrawTextScreenTest, ALineLongerThanEightyColumnsWrapsAsOnATerminal) {
  std::vector<std::string> problems;
  RgbPicture picture = Draw(std::string(81, 'X'), problems);
  // 80 characters fill row 0 and the 81st opens row 1: two rows of 16 pixels, with only the first
  // cell of the second row drawn.
  EXPECT_EQ(picture.height, 32);
  EXPECT_EQ(CellColours(picture, 1, 1), std::vector<std::uint32_t>{0});
  EXPECT_NE(CellColours(picture, 1, 0), std::vector<std::uint32_t>{0});
}

TEST(DrawTextScreenTest, BrokenFilesDrawWhatTheyCanAndSayWhatNot) {
  {
    std::vector<std::string> problems;
    EXPECT_EQ(NoPicture("", "empty.ans", problems), "empty.ans: empty file, nothing to draw");
    EXPECT_TRUE(problems.empty());
  }
  {
    // A cursor sent to a far row: the rest is left out, and said so.
    std::vector<std::string> problems;
    // The input is 12 bytes long and the guard stops at offset 11, the B. One byte is left over,
    // which selects the singular wording, and the jump itself must not make the picture taller
    // than its one row.
    RgbPicture picture = Draw(Bytes("A{ESC}[30000;1HB"), problems);
    EXPECT_EQ(picture.height, 16);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("its last byte is not drawn"), std::string::npos) << problems[0];
  }
  {
    // A huge line: drawn down to the last row.
    std::vector<std::string> problems;
    // 200000 characters would need 2500 rows; the first 80000 fill the 1000 allowed, and the other
    // 120000 are reported in a single line.
    RgbPicture picture = Draw(std::string(200000, 'x'), problems);
    EXPECT_EQ(picture.height, kMaxTextRows * 16);
    EXPECT_EQ(problems.size(), 1u);
  }
  {
    // Binary garbage, cut short in an escape sequence.
    std::mt19937 random(15);
    // The fixed seed gives the same bytes on every run, so a failure can be repeated. What they
    // draw is not predicted: only the width and the upper limit of the height are checked.
    std::string garbage(64 * 1024, '\0');
    for (char& c : garbage) c = static_cast<char>(random());
    garbage += "\x1b[1;3";
    std::vector<std::string> problems;
    RgbPicture picture = Draw(garbage, problems);
    EXPECT_EQ(picture.width, 640);
    EXPECT_LE(picture.height, kMaxTextRows * 16);
  }
}

TEST(DrawTextScreenTest, TheScreenEndsAtItsFirstCtrlZ) {
  // 7 bytes of identifier and version, 12 of title and 109 spaces make the 128 bytes of a whole
  // record.
  const std::string sauce = "SAUCE00Lost Destiny" + std::string(109, ' ');
  struct Case {
    const char* what;
    std::string content;
    std::string after;  // from the Ctrl-Z on
  };
  const Case cases[] = {
      {"at the very end", Bytes("A{0D}{0A}B"), Bytes("{1A}")},
      {"before a SAUCE record", Bytes("A{0D}{0A}B"), Bytes("{1A}") + sauce},
      {"before a clear screen and more rows", Bytes("A{0D}{0A}B"),
       Bytes("{1A}{0C}{ESC}[2J{0D}{0A}{0D}{0A}{0D}{0A}DOS text")},
      // libansilove reads a Ctrl-Z inside a sequence as part of it and draws on.
      {"inside a control sequence", Bytes("A{ESC}[1;"), Bytes("{1A}33mB{0D}{0A}{0D}{0A}C")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> cut_problems, whole_problems;
    const TextPicture cut = DrawTextScreen(c.content, "art.ans", cut_problems);
    // Both calls pass the same name, because it starts each problem line and the two lists are
    // compared too.
    const TextPicture whole = DrawTextScreen(c.content + c.after, "art.ans", whole_problems);
    EXPECT_TRUE(whole.png == cut.png);
    EXPECT_EQ(whole.height, cut.height);
    EXPECT_EQ(whole_problems, cut_problems);
  }
  std::vector<std::string> problems;
  EXPECT_EQ(NoPicture(Bytes("{1A}A{0D}{0A}"), "z.ans", problems),
            "z.ans: nothing to draw: the file starts with a Ctrl-Z (1Ah), where its content ends");
  EXPECT_TRUE(problems.empty());
}

TEST(PngTest, APalettePictureReadsBackWithItsColours) {
  IndexedPicture picture;
  picture.width = 3;
  picture.height = 2;
  // Palette indexes row by row: 0, 1, 15 above 15, 1, 0. The second row mirrors the first, so
  // swapped rows or columns would show.
  picture.pixels = {0, 1, 15, 15, 1, 0};
  picture.palette[0] = 0x000000;
  picture.palette[1] = 0x0000AA;
  picture.palette[15] = 0xFFFFFF;
  const std::string png = EncodePng(picture);
  const RgbPicture back = DecodePng(png);
  ASSERT_EQ(back.width, 3);
  ASSERT_EQ(back.height, 2);
  EXPECT_EQ(back.At(0, 0), 0x000000u);
  EXPECT_EQ(back.At(1, 0), 0x0000AAu);
  EXPECT_EQ(back.At(2, 0), 0xFFFFFFu);
  EXPECT_EQ(back.At(0, 1), 0xFFFFFFu);
  EXPECT_EQ(back.At(2, 1), 0x000000u);

  EXPECT_THROW(DecodePng("not a png"), RunFailure);
  EXPECT_THROW(SizeOfPng("not a png"), RunFailure);
  EXPECT_EQ(SizeOfPng(png).width, 3);
  EXPECT_EQ(SizeOfPng(png).height, 2);
  // Five indexes are left for a picture of 3 by 2, which needs six; the encoder has to refuse
  // that.
  picture.pixels.pop_back();
  EXPECT_THROW(EncodePng(picture), RunFailure);
}

}  // namespace
}  // namespace quorvane::preview
