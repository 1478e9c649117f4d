/*
 * Exercises the Console grid without a real terminal: text is written, then cells, rows, the
 * snapshot or the mirrored bytes are read back. Only the last test passes a mirror, a function
 * that collects the bytes in a string.
 */
#include "platform/console.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

TEST(Console, TextGoesIntoCellsWithTheColourInForce) {
  Console c;
  c.Clear();
  c.SetColour(14);
  c.MoveTo(2, 3);
  c.Write("Hi");
  EXPECT_EQ(c.At(2, 3).byte, 'H');
  EXPECT_EQ(c.At(2, 4).byte, 'i');
  EXPECT_EQ(c.At(2, 4).colour, 14);
  EXPECT_EQ(c.At(2, 5).byte, ' ');
}

TEST(Console, ControlBytesAreCellsAndDoNotMoveTheCursor) {
  Console c;
  c.Clear();
  c.MoveTo(1, 1);
  c.Write(std::string("a\nb\x1b[2J\t\b", 9));
  const std::string expect("a\nb\x1b[2J\t\b", 9);
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_EQ(c.At(1, static_cast<int>(i) + 1).byte, static_cast<unsigned char>(expect[i])) << i;
  }
  EXPECT_EQ(c.At(2, 1).byte, ' ');
}

TEST(Console, WrapIsDeferredSoALineEndAfterAFullRowMovesOneRow) {
  Console c;
  c.Clear();
  c.MoveTo(5, 1);
  c.Write(std::string(80, 'x'));
  // The 80th byte leaves the cursor at column 81 of row 5, and LineEnd takes it to row 6. Had the
  // wrap happened at once, the y would land in row 7.
  c.LineEnd();
  c.Write("y");
  EXPECT_EQ(c.At(6, 1).byte, 'y');
  EXPECT_EQ(c.At(7, 1).byte, ' ');
}

TEST(Console, TextPastColumn80ContinuesOnTheNextRow) {
  Console c;
  c.Clear();
  c.MoveTo(20, 78);
  c.Write("abcde");
  // Index 77 is column 78, so abc fills columns 78-80 and de starts the next row.
  EXPECT_EQ(c.RowText(20).substr(77), "abc");
  EXPECT_EQ(c.RowText(21).substr(0, 3), "de ");
}

TEST(Console, BelowRow25TheScreenScrolls) {
  Console c;
  c.Clear();
  c.MoveTo(1, 1);
  c.Write("top");
  c.MoveTo(25, 1);
  c.Write("bottom");
  // On row 25 this scrolls: bottom moves up to row 24 and top leaves the screen.
  c.LineEnd();
  c.Write("new");
  EXPECT_EQ(c.RowText(24).substr(0, 6), "bottom");
  EXPECT_EQ(c.RowText(25).substr(0, 3), "new");
  EXPECT_EQ(c.RowText(1).substr(0, 3), "   ");
}

TEST(Console, SnapshotIsUtf8WithTrailingBlanksAndEmptyRowsLeftOut) {
  Console c;
  c.Clear();
  c.MoveTo(1, 1);
  // The explicit length keeps the NUL in the text. The space, NUL and space at the end are left
  // out of the snapshot, while row 2 stays as an empty line because row 3 has text.
  c.Write(std::string("\xC9\xCD\xBB \0 ", 6));
  c.MoveTo(3, 2);
  // Byte FF shows as a no-break space and survives at the row's end, since only 0x20 and 0x00 are
  // trimmed. Column 1 was never written and gives the leading space.
  c.Write(std::string("\x01\x1b\x7f\xE1\xFF", 5));
  EXPECT_EQ(c.Snapshot(), "╔═╗\n\n ☺←⌂ß\u00a0\n");
}

TEST(Console, MirrorNeverSendsRawControlBytes) {
  std::string sent;
  Console c([&sent](std::string_view b) { sent.append(b); });
  c.Clear();
  c.SetColour(20);
  c.MoveTo(20, 2);
  c.Write(std::string("A\x1b[2J\x07\x0d\x0a\x08", 9));
  // Every ESC sent belongs to a sequence of the mirror itself: the caller's ESC is a glyph.
  EXPECT_NE(sent.find("A←[2J•♪◙◘"), std::string::npos);
  // The mirror's own sequences for clearing, moving and colouring hold none of these bytes. Finish
  // does send a CR and LF, so it is not called here.
  EXPECT_EQ(sent.find('\x07'), std::string::npos);
  EXPECT_EQ(sent.find('\x08'), std::string::npos);
  EXPECT_EQ(sent.find('\x0d'), std::string::npos);
  // Colour 20 is blinking red.
  EXPECT_NE(sent.find("\x1b[0;5;31m"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
