// Pixel probes of small scenes, one family of commands at a time. Expected pixels come from
// the RIPscrip 1.54 command reference: its parameters, its tables and the BGI rules it draws by.
#include "rip_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rip_test_support.h"

namespace quorvane::preview {
namespace {

using test::CountColour;
using test::Draw;
using test::Drawn;
using test::Fonts;
using test::Mega;
using test::Megas;
using test::TextMismatch;

constexpr int kW = RipPicture::kWidth, kH = RipPicture::kHeight;

bool Same(const RipPicture& a, const RipPicture& b) { return a.pixels == b.pixels; }

// A scene and the colours it must leave at some of its pixels.
struct Probe {
  int x, y, colour;
};
struct ProbedScene {
  const char* name;
  std::string scene;
  std::vector<Probe> probes;
};
void ExpectPixels(const RipPicture& picture, const std::vector<Probe>& probes,
                  const char* name = "") {
  for (const Probe& p : probes) {
    EXPECT_EQ(picture.At(p.x, p.y), p.colour) << name << " at " << p.x << "," << p.y;
  }
}
void ExpectProbes(const std::vector<ProbedScene>& cases) {
  for (const ProbedScene& c : cases) ExpectPixels(Draw(c.scene).picture, c.probes, c.name);
}

// ---- Reading: lines, escapes, continuations, end of scene ----------------------------------

TEST(RipReading, EmptyFileIsABlackScreenInTheEgaPalette) {
  const Drawn d = Draw("");
  ASSERT_EQ(d.picture.pixels.size(), static_cast<size_t>(kW * kH));
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 0), kW * kH);
  const std::array<std::uint32_t, 16> ega = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  EXPECT_EQ(d.picture.palette, ega);
  EXPECT_TRUE(d.problems.empty());
}

TEST(RipReading, EscapedCharactersStandForThemselvesInText) {
  // The file holds a\|b\\c\!d: a bar, a backslash and an exclamation mark, all text.
  const Drawn d = Draw("!|*|c0F|@0A0Aa\\|b\\\\c\\!d\r\n");
  EXPECT_EQ(TextMismatch(d.picture, 10, 10, "a|b\\c!d", 15), "");
  EXPECT_TRUE(d.problems.empty());
}

TEST(RipReading, BackslashAtTheLineEndJoinsTheNextLine) {
  struct Case {
    const char* name;
    std::string scene;
    std::string text;
  } cases[] = {
      {"continuation", "!|c0F|@0A0Aab\\\r\ncd\r\n", "abcd"},
      {"continuation after LF only", "!|c0F|@0A0Aab\\\ncd\n", "abcd"},
      // Three backslashes: a literal one, then the continuation.
      {"literal backslash then continuation", "!|c0F|@0A0Aab\\\\\\\r\ncd\r\n", "ab\\cd"},
      // Two backslashes: a literal one; the line ends there.
      {"literal backslash at the end", "!|c0F|@0A0Aab\\\\\r\ncd\r\n", "ab\\"},
  };
  for (const Case& c : cases) {
    const Drawn d = Draw(c.scene);
    EXPECT_EQ(TextMismatch(d.picture, 10, 10, c.text, 15), "") << c.name;
    EXPECT_EQ(d.picture.At(10 + 8 * static_cast<int>(c.text.size()) + 3, 13), 0) << c.name;
  }
}

TEST(RipReading, ASceneGoesOnAfterTheEndOfSceneMarker) {
  const Drawn d = Draw("!|*|S010C|B00000A0A|#|#|#\r\n!|S0109|B14141E1E|#|#|#\r\n");
  EXPECT_EQ(d.picture.At(5, 5), 12);
  EXPECT_EQ(d.picture.At(45, 45), 9);
  EXPECT_TRUE(d.problems.empty());
}

// A SAUCE record as art packs add it after a file's Ctrl-Z: "SAUCE00", the title (35 bytes),
// author and group (20 each) and date (8), padded with spaces, the number of comment lines
// at byte 104, the rest zero.
std::string SauceRecord(int comment_lines) {
  std::string record = "SAUCE00";
  for (const auto& [text, width] : {std::pair<std::string, size_t>{"Lost Destiny", 35},
                                    {"Andrew Nice", 20},
                                    {"ACiD Productions", 20},
                                    {"19940507", 8}}) {
    record += text + std::string(width - text.size(), ' ');
  }
  record.resize(128, '\0');
  record[104] = static_cast<char>(comment_lines);
  return record;
}

TEST(RipReading, AFileEndsAtItsFirstCtrlZ) {
  const std::string scene = "!|*|S010C|B00000A0A|c0F|@1414Scene\r\n";
  struct Case {
    const char* name;
    std::string content;
    std::string after;  // from the Ctrl-Z on
  } cases[] = {
      {"inside a command", "!|c0F|L0000",
       "\x1A"
       "1010\r\n"},
      {"inside a text", "!|c0F|@0A0AHel",
       "\x1A"
       "lo\r\n"},
      {"inside a plain line, a form feed after it", scene + "Two",
       "\x1A\x0C"
       "words\r\n"},
      {"at the very end", scene, "\x1A"},
      {"before a SAUCE record", scene, "\x1A" + SauceRecord(0)},
      {"before a SAUCE record cut short", scene, "\x1A" + SauceRecord(0).substr(0, 60)},
      {"before a comment block shorter than its record claims", scene,
       "\x1A"
       "COMNT" +
           std::string(64, 'c') + SauceRecord(3)},
      {"before a line for DOS's TYPE and more commands", scene,
       "\x1A\r\nSee you!\r\n!|*|S010E|B00000A0A\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Drawn cut = Draw(c.content);
    const Drawn whole = Draw(c.content + c.after);
    EXPECT_TRUE(Same(whole.picture, cut.picture));
    EXPECT_EQ(whole.picture.palette, cut.picture.palette);
    EXPECT_EQ(whole.problems, cut.problems);
    // What follows the Ctrl-Z would have drawn something.
    if (c.after.size() > 1) {
      EXPECT_FALSE(Same(Draw(c.content + c.after.substr(1)).picture, cut.picture));
    }
  }
  // A command the Ctrl-Z cuts is a command cut short; a text, the text before it.
  const Drawn command = Draw(cases[0].content + cases[0].after);
  ASSERT_EQ(command.problems.size(), 1u);
  EXPECT_NE(command.problems[0].find("cut short"), std::string::npos) << command.problems[0];
  EXPECT_EQ(TextMismatch(Draw(cases[1].content + cases[1].after).picture, 10, 10, "Hel", 15), "");
}

TEST(RipReading, CommandsStartOnlyAtALineStartOrAfterCtrlAOrCtrlB) {
  // "!|" in the middle of a line is text for the text window, not a command.
  const Drawn mid = Draw("x!|S010C|B00000A0A\r\n");
  EXPECT_NE(mid.picture.At(5, 5), 12);
  const Drawn soh = Draw("x\x01|S010C|B00000A0A\r\n");
  EXPECT_EQ(soh.picture.At(5, 5), 12);
  const Drawn stx = Draw("x\x02|S010C|B00000A0A\r\n");
  EXPECT_EQ(stx.picture.At(5, 5), 12);
}

TEST(RipReading, LastNumberMayBeShort) {
  // The reference's own example of a colour: "!|cA".
  const Drawn d = Draw("!|cA|X0A0A\r\n");
  EXPECT_EQ(d.picture.At(10, 10), 10);
}

TEST(RipReading, UnknownAndCutShortCommandsAreNamedOncePerFile) {
  const Drawn d = Draw("!|j00|j01\r\n!|1Q|L0102\r\n!|L01\r\n", "ODD.RIP");
  ASSERT_EQ(d.problems.size(), 3u);
  EXPECT_EQ(d.problems[0].rfind("ODD.RIP:1: ", 0), 0u) << d.problems[0];
  EXPECT_NE(d.problems[0].find("|j"), std::string::npos);
  EXPECT_EQ(d.problems[1].rfind("ODD.RIP:2: ", 0), 0u) << d.problems[1];
  EXPECT_NE(d.problems[1].find("|1Q"), std::string::npos);
  EXPECT_NE(d.problems[2].find("|L"), std::string::npos);
  EXPECT_NE(d.problems[2].find("cut short"), std::string::npos);
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 0), kW * kH);
}

TEST(RipReading, LiveTerminalCommandsAreReadAndIgnoredSilently) {
  const Drawn d = Draw(
      "!|1M00001122331100000host command^M|1K\r\n"
      "!|1D00700text_var,60:?question?default data\r\n"
      "!|1\x1b"
      "0000$DATE$\r\n"
      "!|1F010000testfile.icn|1W0filename.icn\r\n"
      "!|9\x1b"
      "00010000ICONFILE.ICN<>\r\n");
  EXPECT_TRUE(d.problems.empty()) << d.problems[0];
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 0), kW * kH);
}

TEST(RipReading, FilesOfTheTerminalAreNamedAsNotDrawn) {
  const Drawn d = Draw("!|1I001101010button.icn\r\n!|1R00000000testfile.rip\r\n");
  ASSERT_EQ(d.problems.size(), 2u);
  EXPECT_NE(d.problems[0].find("|1I"), std::string::npos);
  EXPECT_NE(d.problems[1].find("|1R"), std::string::npos);
}

// ---- Colours, palette, reset -----------------------------------------------------------------

TEST(RipPalette, OnePaletteEntryAndAllSixteenTakeMasterColours) {
  // Master colours are rgbRGB: 0x01 is blue, 0x3F white, 0x14 brown, 0x38 dark gray.
  EXPECT_EQ(Draw("!|a0401\r\n").picture.palette[4], 0x0000AAu);
  const RipPicture all = Draw("!|Q000102030405060708090A0B0C0D0E0F\r\n").picture;
  EXPECT_EQ(all.palette[6], 0xAAAA00u);
  EXPECT_EQ(all.palette[8], 0x000055u);
  EXPECT_EQ(all.palette[15], 0xAAAAFFu);
  // A reset brings the default palette back.
  const RipPicture reset = Draw("!|a0F00|a061K|*\r\n").picture;
  EXPECT_EQ(reset.palette[15], 0xFFFFFFu);
  EXPECT_EQ(reset.palette[6], 0xAA5500u);
}

TEST(RipPalette, ResetClearsTheScreenAndTheViewport) {
  const Drawn d = Draw("!|S010C|B00000A0A|v14141E1E|*|S010D|B00000A0A\r\n");
  EXPECT_EQ(d.picture.At(0, 0), 13);
  EXPECT_EQ(d.picture.At(11, 11), 0);
}

// ---- Pixels and lines ------------------------------------------------------------------------

TEST(RipLines, PixelAndLineEndPoints) {
  const Drawn d = Draw("!|c0F|X" + Megas({5, 5}) + "|L" + Megas({10, 10, 30, 10}) + "|c0E|L" +
                       Megas({10, 20, 20, 40}) + "\r\n");
  EXPECT_EQ(d.picture.At(5, 5), 15);
  EXPECT_EQ(CountColour(d.picture, 0, 10, kW - 1, 10, 15), 21);
  EXPECT_EQ(d.picture.At(10, 10), 15);
  EXPECT_EQ(d.picture.At(30, 10), 15);
  EXPECT_EQ(d.picture.At(9, 10), 0);
  EXPECT_EQ(d.picture.At(31, 10), 0);
  // A steep line has one pixel on each row between its end points.
  EXPECT_EQ(d.picture.At(10, 20), 14);
  EXPECT_EQ(d.picture.At(20, 40), 14);
  for (int y = 20; y <= 40; ++y) EXPECT_EQ(CountColour(d.picture, 0, y, kW - 1, y, 14), 1) << y;
}

TEST(RipLines, LineStylesRepeatTheirSixteenBitsFromTheStart) {
  struct Case {
    const char* name;
    std::string style;
    std::uint16_t bits;
  } cases[] = {
      {"solid", "00000001", 0xFFFF},
      {"dotted", "01000001", 0x3333},
      {"centre", "02000001", 0x1E3F},
      {"dashed", "03000001", 0x1F1F},
      // The reference's own user pattern: 1BLC is 0xF0F0.
      {"user", "041BLC01", 0xF0F0},
  };
  for (const Case& c : cases) {
    const Drawn d = Draw("!|=" + c.style + "|c0F|L" + Megas({10, 10, 73, 10}) + "\r\n");
    for (int i = 0; i < 64; ++i) {
      const bool on = (c.bits >> (15 - i % 16)) & 1;
      EXPECT_EQ(d.picture.At(10 + i, 10), on ? 15 : 0) << c.name << " pixel " << i;
    }
  }
}

TEST(RipLines, ThickLinesAreThreePixelsAcrossTheirDirection) {
  const Drawn d = Draw("!|=00000003|c0F|L" + Megas({10, 10, 50, 10}) + "|L" +
                       Megas({100, 10, 100, 50}) + "\r\n");
  for (const int y : {9, 10, 11}) EXPECT_EQ(d.picture.At(30, y), 15) << y;
  EXPECT_EQ(d.picture.At(30, 8), 0);
  EXPECT_EQ(d.picture.At(30, 12), 0);
  for (const int x : {99, 100, 101}) EXPECT_EQ(d.picture.At(x, 30), 15) << x;
  EXPECT_EQ(d.picture.At(98, 30), 0);
}

TEST(RipLines, RectangleIsAnOutlineWithCornersInAnyOrder) {
  for (const std::string& corners : {Megas({10, 10, 50, 40}), Megas({50, 40, 10, 10})}) {
    const Drawn d = Draw("!|c0B|R" + corners + "\r\n");
    EXPECT_EQ(d.picture.At(10, 10), 11);
    EXPECT_EQ(d.picture.At(50, 40), 11);
    EXPECT_EQ(d.picture.At(30, 10), 11);
    EXPECT_EQ(d.picture.At(10, 25), 11);
    EXPECT_EQ(d.picture.At(30, 25), 0);
    EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 11), 2 * 41 + 2 * 29);
  }
}

TEST(RipLines, PolygonClosesAndPolyLineDoesNot) {
  const std::string points = Megas({3, 10, 10, 50, 10, 30, 40});
  const Drawn closed = Draw("!|c0F|P" + points + "\r\n");
  const Drawn open = Draw("!|c0F|l" + points + "\r\n");
  // The closing edge from (30, 40) back to (10, 10) passes (20, 25).
  EXPECT_EQ(closed.picture.At(20, 25), 15);
  EXPECT_EQ(open.picture.At(20, 25), 0);
  EXPECT_EQ(open.picture.At(40, 25), 15);
  EXPECT_EQ(open.picture.At(10, 10), 15);
}

TEST(RipLines, BezierRunsFromTheFirstToTheLastPointThroughItsSegments) {
  const Drawn d = Draw("!|c0F|Z" + Megas({10, 10, 30, 50, 70, 50, 90, 10, 20}) + "\r\n");
  ExpectPixels(d.picture, {{10, 10, 15},
                           {90, 10, 15},
                           // Half way (t = 1/2, the end of segment 10):
                           // ((10+90+3*30+3*70)/8, (10+10+3*50+3*50)/8).
                           {50, 40, 15},
                           // The control points are off the curve.
                           {30, 50, 0},
                           {70, 50, 0}});
}

// ---- Fills -----------------------------------------------------------------------------------

TEST(RipFills, BarFillsItsRectangleWithoutABorder) {
  for (const std::string& corners : {Megas({10, 10, 40, 30}), Megas({40, 30, 10, 10})}) {
    const Drawn d = Draw("!|c0F|S010C|B" + corners + "\r\n");
    EXPECT_EQ(CountColour(d.picture, 10, 10, 40, 30, 12), 31 * 21);
    EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 12), 31 * 21);
  }
}

TEST(RipFills, FillPatternsFollowTheReferenceTable) {
  const std::array<std::array<std::uint8_t, 8>, 12> patterns = {{
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
      {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},
      {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},
      {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},
      {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
      {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},
      {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},
      {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
  }};
  for (size_t p = 0; p < patterns.size(); ++p) {
    // Over a white ground: the clear pixels of a pattern are the background colour 0.
    const Drawn d = Draw("!|S010F|B00001Z0F|S" + Mega(static_cast<int>(p)) + "0D|B" +
                         Megas({0, 0, 63, 15}) + "\r\n");
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool on = (patterns[p][static_cast<size_t>(y % 8)] >> (7 - x % 8)) & 1;
        ASSERT_EQ(d.picture.At(x, y), on ? 13 : 0) << "pattern " << p << " at " << x << "," << y;
      }
    }
  }
}

TEST(RipFills, UserPatternOverridesTheFillStyle) {
  const Drawn d = Draw("!|S0102|s" + Megas({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x0A}) +
                       "|B" + Megas({0, 0, 15, 15}) + "\r\n");
  const int rows[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(d.picture.At(x, y), ((rows[y % 8] >> (7 - x % 8)) & 1) ? 10 : 0) << x << "," << y;
    }
  }
}

TEST(RipFills, FilledPolygonHasItsInsideInTheFillAndItsBorderInTheDrawingColour) {
  const Drawn d = Draw("!|c0E|S0102|p" + Megas({4, 10, 10, 50, 10, 50, 40, 10, 40}) + "\r\n");
  ExpectPixels(d.picture, {{10, 10, 14}, {30, 10, 14}, {50, 25, 14}, {30, 25, 2}, {51, 25, 0}});
  EXPECT_EQ(CountColour(d.picture, 11, 11, 49, 39, 2), 39 * 29);
}

TEST(RipFills, OverlapsOfAFilledPolygonInsideAnEvenNumberOfTimesStayEmpty) {
  // A pentagram around (100, 100): its tips are inside once, its middle twice.
  std::string points = Mega(5);
  for (int k = 0; k < 5; ++k) {
    const double angle = (90 + 144.0 * k) * 3.14159265358979 / 180;
    points += Megas({static_cast<int>(std::lround(100 + 50 * std::cos(angle))),
                     static_cast<int>(std::lround(100 - 50 * std::sin(angle)))});
  }
  const Drawn d = Draw("!|c0E|S0102|p" + points + "\r\n");
  EXPECT_EQ(d.picture.At(100, 65), 2);
  EXPECT_EQ(d.picture.At(100, 100), 0);
}

TEST(RipFills, FloodFillStopsAtItsBorderColour) {
  const std::string box = "!|c0F|R" + Megas({10, 10, 50, 40}) + "|S0104";
  const Drawn d = Draw(box + "|F" + Megas({30, 25, 15}) + "\r\n");
  EXPECT_EQ(CountColour(d.picture, 11, 11, 49, 39, 4), 39 * 29);
  EXPECT_EQ(d.picture.At(10, 10), 15);
  EXPECT_EQ(d.picture.At(9, 25), 0);
  EXPECT_EQ(d.picture.At(60, 60), 0);
  // A seed on the border colour fills nothing.
  const Drawn on_border = Draw(box + "|F" + Megas({10, 10, 15}) + "\r\n");
  EXPECT_EQ(CountColour(on_border.picture, 0, 0, kW - 1, kH - 1, 4), 0);
  // With another border colour the fill covers the whole screen, the box included.
  const Drawn leak = Draw(box + "|F" + Megas({30, 25, 14}) + "\r\n");
  EXPECT_EQ(CountColour(leak.picture, 0, 0, kW - 1, kH - 1, 4), kW * kH);
}

TEST(RipFills, FloodFillDoesNotLeakThroughTheCornersOfADiagonal) {
  // A diamond of diagonal lines: its pixels touch only at their corners.
  const Drawn d = Draw("!|c0F|P" + Megas({4, 100, 50, 150, 100, 100, 150, 50, 100}) + "|S0104|F" +
                       Megas({100, 100, 15}) + "\r\n");
  EXPECT_EQ(d.picture.At(100, 100), 4);
  EXPECT_EQ(d.picture.At(100, 52), 4);
  EXPECT_EQ(d.picture.At(126, 74), 0);
  EXPECT_EQ(d.picture.At(60, 60), 0);
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, 49, 4), 0);
  EXPECT_EQ(CountColour(d.picture, 0, 151, kW - 1, kH - 1, 4), 0);
  EXPECT_EQ(CountColour(d.picture, 0, 0, 49, kH - 1, 4), 0);
}

TEST(RipFills, FloodFillStaysInsideTheViewport) {
  const Drawn d =
      Draw("!|v" + Megas({100, 100, 199, 199}) + "|S0104|F" + Megas({5, 5, 15}) + "\r\n");
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 4), 100 * 100);
  EXPECT_EQ(d.picture.At(100, 100), 4);
  EXPECT_EQ(d.picture.At(99, 100), 0);
}

// ---- Circles, ovals, arcs, pie slices ---------------------------------------------------------

// Angles run counter-clockwise from three o'clock; a circle's height is 350/480 of its width
// (the 640x350 screen on a 4:3 display): a radius of 40 is 29 pixels high, one of 48 is 35.
TEST(RipCurves, ArcsRunCounterClockwiseFromThreeOClock) {
  struct Case {
    const char* name;
    int start, end;
    bool right, top, left, bottom;  // (240, 100), (200, 71), (160, 100), (200, 129)
  } cases[] = {
      {"0 to 90", 0, 90, true, true, false, false},
      {"90 to 180", 90, 180, false, true, true, false},
      {"270 to 90 through 0", 270, 90, true, true, false, true},
      {"whole", 0, 360, true, true, true, true},
      {"equal angles draw nothing", 45, 45, false, false, false, false},
  };
  for (const Case& c : cases) {
    const Drawn d = Draw("!|c0F|A" + Megas({200, 100, c.start, c.end, 40}) + "\r\n");
    EXPECT_EQ(d.picture.At(240, 100) == 15, c.right) << c.name;
    EXPECT_EQ(d.picture.At(200, 71) == 15, c.top) << c.name;
    EXPECT_EQ(d.picture.At(160, 100) == 15, c.left) << c.name;
    EXPECT_EQ(d.picture.At(200, 129) == 15, c.bottom) << c.name;
  }
}

TEST(RipCurves, CircleIsRoundOnTheScreenAndOvalsTakeTheirRadii) {
  ExpectProbes({
      {"circle",
       "!|c0F|C" + Megas({200, 100, 48}) + "\r\n",
       {{248, 100, 15}, {152, 100, 15}, {200, 65, 15}, {200, 135, 15}, {200, 52, 0}}},
      {"oval",
       "!|c0F|O" + Megas({200, 100, 0, 360, 40, 20}) + "\r\n",
       {{240, 100, 15}, {200, 80, 15}, {200, 120, 15}}},
      {"oval arc",
       "!|c0F|V" + Megas({200, 100, 90, 180, 40, 20}) + "\r\n",
       {{200, 80, 15}, {160, 100, 15}, {240, 100, 0}, {200, 120, 0}}},
  });
}

TEST(RipCurves, ThickCurvesAreThreePixelsWide) {
  const Drawn d = Draw("!|=00000003|c0F|C" + Megas({200, 100, 48}) + "\r\n");
  for (const int x : {247, 248, 249}) EXPECT_EQ(d.picture.At(x, 100), 15) << x;
  EXPECT_EQ(d.picture.At(245, 100), 0);
}

TEST(RipCurves, FilledOvalAndPieSlicesFillInsideTheirOutline) {
  ExpectProbes({
      {"filled oval",
       "!|c0F|S0102|o" + Megas({200, 100, 40, 20}) + "\r\n",
       {{200, 100, 2}, {230, 105, 2}, {240, 100, 15}, {200, 80, 15}, {250, 100, 0}}},
      {"pie slice",
       "!|c0F|S0102|I" + Megas({200, 100, 0, 90, 40}) + "\r\n",
       {{200, 100, 15},  // the two edges meet in the centre
        {220, 100, 15},  // the edge towards 0 degrees
        {200, 85, 15},   // the edge towards 90 degrees
        {215, 90, 2},
        {185, 110, 0},
        {185, 90, 0}}},
      {"oval pie slice",
       "!|c0F|S0102|i" + Megas({200, 100, 180, 270, 40, 20}) + "\r\n",
       {{180, 100, 15}, {200, 110, 15}, {185, 107, 2}, {215, 107, 0}}},
  });
}

// ---- Write mode ------------------------------------------------------------------------------

TEST(RipWriteMode, XorDrawnTwiceLeavesTheScreenAsItWas) {
  const std::string ground =
      "!|S0103|B" + Megas({0, 0, 200, 100}) + "|S0209|B" + Megas({100, 50, 300, 150}) + "\r\n";
  const std::string shapes =
      "!|c0F|L" + Megas({0, 0, 300, 140}) + "|R" + Megas({20, 20, 220, 120}) + "|P" +
      Megas({3, 5, 5, 250, 30, 90, 140}) + "|l" + Megas({3, 7, 9, 150, 10, 60, 60}) + "|Z" +
      Megas({10, 10, 60, 200, 200, 0, 280, 130, 17}) + "|@" + Megas({40, 60}) +
      "XOR text|=03000003|L" + Megas({0, 100, 280, 20}) + "|=00000001\r\n";
  const RipPicture before = Draw(ground).picture;
  const RipPicture once = Draw(ground + "!|W01\r\n" + shapes).picture;
  const RipPicture twice = Draw(ground + "!|W01\r\n" + shapes + shapes).picture;
  EXPECT_FALSE(Same(before, once));
  EXPECT_TRUE(Same(before, twice));
  // One XOR turns each pixel of a line into itself XOR the drawing colour.
  EXPECT_EQ(once.At(150, 70), before.At(150, 70) ^ 15);
  // Circles do not use the write mode: drawn twice they stay.
  const RipPicture circles =
      Draw("!|W01|c0F|C" + Megas({100, 100, 30}) + "|C" + Megas({100, 100, 30}) + "\r\n").picture;
  EXPECT_EQ(circles.At(130, 100), 15);
}

// ---- Text ------------------------------------------------------------------------------------

TEST(RipText, TextAtAPositionInAColourAndTextGoingOnAfterIt) {
  const Drawn d =
      Draw("!|c0E|@" + Megas({10, 40}) + "Hi|TThere|c0C|m" + Megas({100, 100}) + "|Tok\r\n");
  EXPECT_EQ(TextMismatch(d.picture, 10, 40, "HiThere", 14), "");
  EXPECT_EQ(TextMismatch(d.picture, 100, 100, "ok", 12), "");
}

TEST(RipText, BitmapFontSizesEnlargeThePixels) {
  const Drawn d = Draw("!|c0F|Y00000300|@" + Megas({10, 10}) + "A\r\n");
  const auto& rows = Fonts().font8x8.rows['A'];
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool on = (rows[static_cast<size_t>(y / 3)] >> (7 - x / 3)) & 1;
      EXPECT_EQ(d.picture.At(10 + x, 10 + y), on ? 15 : 0) << x << "," << y;
    }
  }
}

TEST(RipText, VerticalTextRunsUpwardsWithTheLettersTurnedLeft) {
  const Drawn d = Draw("!|c0F|Y00010100|@" + Megas({100, 100}) + "AB\r\n");
  const auto& a = Fonts().font8x8.rows['A'];
  const auto& b = Fonts().font8x8.rows['B'];
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      const bool on_a = (a[static_cast<size_t>(row)] >> (7 - column)) & 1;
      const bool on_b = (b[static_cast<size_t>(row)] >> (7 - column)) & 1;
      EXPECT_EQ(d.picture.At(100 + row, 100 - column), on_a ? 15 : 0);
      EXPECT_EQ(d.picture.At(100 + row, 92 - column), on_b ? 15 : 0);
    }
  }
}

TEST(RipText, StrokedFontsStandBetweenTheTopAndTheBaseOfTheirSize) {
  // The reference's metrics: the top of a capital and the base line, from the cell's top.
  struct Case {
    int font, size, top, base;
  } cases[] = {{1, 4, 10, 31}, {1, 1, 6, 18},  {1, 10, 40, 124}, {2, 4, 3, 9},
               {3, 4, 11, 32}, {4, 4, 11, 32}, {4, 8, 28, 80}};
  for (const Case& c : cases) {
    const Drawn d =
        Draw("!|c0F|Y" + Megas({c.font, 0, c.size, 0}) + "|@" + Megas({100, 50}) + "HI\r\n");
    const std::string name = "font " + std::to_string(c.font) + " size " + std::to_string(c.size);
    EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, 50 + c.top - 2, 15), 0) << name;
    EXPECT_GT(CountColour(d.picture, 0, 50 + c.top - 1, kW - 1, 50 + c.top + 1, 15), 0) << name;
    EXPECT_GT(CountColour(d.picture, 0, 50 + c.base - 1, kW - 1, 50 + c.base + 1, 15), 0) << name;
    EXPECT_EQ(CountColour(d.picture, 0, 50 + c.base + 2, kW - 1, kH - 1, 15), 0) << name;
    EXPECT_EQ(CountColour(d.picture, 0, 0, 98, kH - 1, 15), 0) << name;
  }
}

TEST(RipText, TextRegionLinesStackDownAndJustifiedLinesReachTheRightEdge) {
  const Drawn d = Draw("!|c0F|1T" + Megas({10, 10, 200, 33}) + "00|1t0Hello|1t1a b c|1t0third" +
                       "|1t0dropped|1E\r\n");
  EXPECT_EQ(TextMismatch(d.picture, 10, 10, "Hello", 15), "");
  // 191 pixels hold 40 of text: the two spaces take 75 and 76 more.
  EXPECT_EQ(TextMismatch(d.picture, 10, 18, "a", 15), "");
  EXPECT_EQ(TextMismatch(d.picture, 101, 18, "b", 15), "");
  EXPECT_EQ(TextMismatch(d.picture, 193, 18, "c", 15), "");
  EXPECT_EQ(TextMismatch(d.picture, 10, 26, "third", 15), "");
  // The fourth line would end below the region's bottom (33): it is dropped.
  EXPECT_EQ(CountColour(d.picture, 0, 34, kW - 1, kH - 1, 15), 0);
}

// ---- Viewport and text window -----------------------------------------------------------------

TEST(RipWindows, ViewportMovesTheOriginAndClipsTheDrawing) {
  const std::string viewport = "!|v" + Megas({100, 50, 199, 149});
  const Drawn d = Draw(viewport + "|S010C|B" + Megas({0, 0, 500, 500}) + "|c0F|X0000\r\n");
  EXPECT_EQ(d.picture.At(100, 50), 15);
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 12), 100 * 100 - 1);
  EXPECT_EQ(d.picture.At(99, 50), 0);
  EXPECT_EQ(d.picture.At(200, 149), 0);
  // Erasing the view clears the viewport only.
  const Drawn erased = Draw("!|S010C|B" + Megas({0, 0, 300, 300}) + viewport.substr(1) + "|E\r\n");
  EXPECT_EQ(CountColour(erased.picture, 100, 50, 199, 149, 0), 100 * 100);
  EXPECT_EQ(erased.picture.At(99, 50), 12);
  // A viewport of all zeros turns drawing off.
  const Drawn off = Draw("!|v00000000|S010C|B" + Megas({0, 0, 300, 300}) + "\r\n");
  EXPECT_EQ(CountColour(off.picture, 0, 0, kW - 1, kH - 1, 12), 0);
}

TEST(RipWindows, PlainTextGoesToTheTextWindowAsOnATerminal) {
  // After a reset the window is the whole screen in 8x8 cells, light gray text.
  const Drawn whole = Draw("!|*\r\nHello\r\nyou\r\n");
  EXPECT_EQ(TextMismatch(whole.picture, 0, 0, "Hello", 7), "");
  EXPECT_EQ(TextMismatch(whole.picture, 0, 8, "you", 7), "");
  // A window from column 10, row 5; the cursor moved to column 2, row 1 in it; ANSI colour.
  const std::string window_10_5_20_10 = "|w" + Megas({10, 5, 20, 10}) + "10";
  const Drawn window = Draw("!" + window_10_5_20_10 + "\r\nAB\r\n!|g0201\r\n\x1b[1;33mC\r\n");
  EXPECT_EQ(TextMismatch(window.picture, 80, 40, "AB", 7), "");
  EXPECT_EQ(TextMismatch(window.picture, 96, 48, "C", 14), "");
  // Erasing the window clears its cells; erasing to the line end clears from the cursor.
  const Drawn erased =
      Draw("!|S010C|B" + Megas({0, 0, 639, 349}) + window_10_5_20_10 + "|e|g0201|>\r\n");
  EXPECT_EQ(CountColour(erased.picture, 80, 40, 167, 87, 0), 88 * 48);
  EXPECT_EQ(erased.picture.At(79, 40), 12);
  EXPECT_EQ(erased.picture.At(168, 40), 12);
  const Drawn eol = Draw("!|S010C|B" + Megas({0, 0, 639, 349}) + "|g0403|>\r\n");
  EXPECT_EQ(CountColour(eol.picture, 32, 24, 639, 31, 0), 608 * 8);
  EXPECT_EQ(eol.picture.At(31, 24), 12);
}

TEST(RipWindows, TextWindowWrapsAndScrollsOrCutsAtItsMargin) {
  // A window of 5 columns and 2 rows at the top left corner.
  const Drawn wrapping = Draw("!|w" + Megas({0, 0, 4, 1}) + "10\r\nabcdefg\r\nxy");
  EXPECT_EQ(TextMismatch(wrapping.picture, 0, 0, "fg   ", 7), "");
  EXPECT_EQ(TextMismatch(wrapping.picture, 0, 8, "xy", 7), "");
  const Drawn cut = Draw("!|w" + Megas({0, 0, 4, 1}) + "00\r\nabcdefg\r\nxy\r\nz");
  EXPECT_EQ(TextMismatch(cut.picture, 0, 0, "abcde", 7), "");
  EXPECT_EQ(TextMismatch(cut.picture, 0, 8, "zy", 7), "");
  EXPECT_EQ(CountColour(cut.picture, 40, 0, kW - 1, kH - 1, 7), 0);
  // Home puts the cursor back at the window's corner.
  const Drawn home = Draw("!|w" + Megas({2, 3, 20, 10}) + "10\r\nabc\r\n!|H\r\nX");
  EXPECT_EQ(TextMismatch(home.picture, 16, 24, "Xbc", 7), "");
}

TEST(RipWindows, AnsiSequenceCanTurnTheReadingOfCommandsOff) {
  const Drawn d = Draw("\x1b[1!\r\n!|S010C|B" + Megas({0, 100, 50, 150}) +
                       "\r\n\x1b[2!\r\n!|S010D|B" + Megas({100, 100, 150, 150}) + "\r\n");
  EXPECT_EQ(d.picture.At(10, 120), 0);
  EXPECT_EQ(TextMismatch(d.picture, 0, 8, "!|S010C", 7), "");
  EXPECT_EQ(d.picture.At(120, 120), 13);
}

// ---- Clipboard and screen copies -------------------------------------------------------------

TEST(RipClipboard, CopyPlacedElsewhereHoldsTheSamePixels) {
  const std::string art = "!|S0709|B" + Megas({10, 10, 29, 19}) + "|c0E|L" +
                          Megas({10, 19, 29, 10}) + "|1C" + Megas({10, 10, 29, 19}) + "0";
  const Drawn d = Draw(art + "|1P" + Megas({100, 200, 0}) + "0\r\n");
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(d.picture.At(100 + x, 200 + y), d.picture.At(10 + x, 10 + y)) << x << "," << y;
    }
  }
  EXPECT_EQ(d.picture.At(120, 200), 0);
  // XOR over itself clears it; NOT pastes the inverse; a right edge past the screen's is void.
  const Drawn xored = Draw(art + "|1P" + Megas({10, 10, 1}) + "0\r\n");
  EXPECT_EQ(CountColour(xored.picture, 10, 10, 29, 19, 0), 200);
  const Drawn inverse = Draw(art + "|1P" + Megas({100, 200, 4}) + "0\r\n");
  EXPECT_EQ(inverse.picture.At(100, 200), 15 - d.picture.At(10, 10));
  const Drawn off_screen = Draw(art + "|1P" + Megas({630, 200, 0}) + "0\r\n");
  EXPECT_EQ(CountColour(off_screen.picture, 600, 190, 639, 220, 0), 40 * 31);
}

TEST(RipClipboard, CopyRegionMovesWholeBytesOfRowsUpOrDown) {
  // x0 14 goes down to 8, x1 38 up to the boundary at 40: columns 8 to 39.
  const Drawn d = Draw("!|S010C|B" + Megas({0, 10, 60, 19}) + "|1G" + Megas({14, 10, 38, 19}) +
                       "00" + Mega(100) + "\r\n");
  EXPECT_EQ(CountColour(d.picture, 0, 100, kW - 1, 109, 12), 32 * 10);
  EXPECT_EQ(d.picture.At(8, 100), 12);
  EXPECT_EQ(d.picture.At(39, 109), 12);
  EXPECT_EQ(d.picture.At(7, 100), 0);
  EXPECT_EQ(d.picture.At(40, 100), 0);
}

// ---- Buttons ---------------------------------------------------------------------------------

TEST(RipButtons, ButtonAsTheBulletinsWriteItIsABevelledBar) {
  // Plain (256) with a bevel (512) of 1; bright 9, dark 8, surface 1, corners 1.
  const Drawn d = Draw("!|*|1B00000000LC01000009080100000001000000|1U0114HQ1D0000\r\n");
  EXPECT_EQ(CountColour(d.picture, 1, 40, 638, 49, 1), 638 * 10);
  EXPECT_EQ(CountColour(d.picture, 0, 39, 638, 39, 9), 639);
  EXPECT_EQ(CountColour(d.picture, 0, 40, 0, 49, 9), 10);
  EXPECT_EQ(CountColour(d.picture, 1, 50, 639, 50, 8), 639);
  EXPECT_EQ(CountColour(d.picture, 639, 40, 639, 49, 8), 10);
  EXPECT_EQ(d.picture.At(639, 39), 1);
  EXPECT_EQ(d.picture.At(0, 50), 1);
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, 38, 0), kW * 39);
  EXPECT_EQ(CountColour(d.picture, 0, 51, kW - 1, kH - 1, 0), kW * (kH - 51));
  EXPECT_TRUE(d.problems.empty());
}

// A style: plain button, label colour 15 over surface 7, bright 15, dark 8, corners 3, with
// the extra flags and the orientation given.
std::string Style(int flags, int orient = 2, int width = 0, int height = 0, int flags2 = 0) {
  return "!|1B" + Megas({width, height, orient}) + Mega(256 + flags, 4) +
         Megas({2, 15, 4, 15, 8, 7, 0, flags2, 14, 3}) + "000000\r\n";
}
const std::string kButton = "!|1U" + Megas({100, 100, 199, 119, 'O'}) + "00<>OK<>host\r\n";

TEST(RipButtons, LabelIsCentredInTheButtonOrSetBesideIt) {
  // "OK" is 16 by 7 pixels (to its base line): centred in 100 by 20.
  const Drawn centred = Draw(Style(0) + kButton);
  EXPECT_EQ(CountColour(centred.picture, 100, 100, 199, 119, 7) +
                CountColour(centred.picture, 100, 100, 199, 119, 15),
            100 * 20);
  struct Case {
    const char* name;
    std::string style;
    int x, y, background;  // where the label's top left stands, and what lies behind it
  } cases[] = {
      {"centred", Style(0), 142, 106, 7},  {"above", Style(0, 0), 142, 90, 0},
      {"below", Style(0, 4), 142, 122, 0}, {"left", Style(0, 1), 82, 106, 0},
      {"right", Style(0, 3), 202, 106, 0}, {"left justified", Style(0, 2, 0, 0, 8), 110, 106, 7},
  };
  for (const Case& c : cases) {
    const Drawn d = Draw(c.style + kButton);
    EXPECT_EQ(TextMismatch(d.picture, c.x, c.y, "OK", 15, c.background), "") << c.name;
  }
}

TEST(RipButtons, DropShadowAndHotKeyUnderline) {
  const Drawn shadow = Draw(Style(32) + kButton);
  // The shadow, one pixel right and down, in colour 4 where the label leaves it showing.
  const auto& o = Fonts().font8x8.rows['O'];
  int shown = 0;
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      if ((o[static_cast<size_t>(row)] >> (7 - column)) & 1) {
        shown += shadow.picture.At(143 + column, 107 + row) == 4 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(shown, 0);
  // Hot key 'O': underlined below the base line (row 6) in colour 14.
  const Drawn underlined = Draw(Style(2048) + kButton);
  EXPECT_EQ(CountColour(underlined.picture, 142, 113, 149, 113, 14), 8);
  EXPECT_EQ(CountColour(underlined.picture, 150, 113, 157, 113, 14), 0);
}

TEST(RipButtons, EffectsAroundAndInsideTheButton) {
  const std::string ground = "!|S0102|B" + Megas({50, 50, 250, 170}) + "\r\n";
  ExpectProbes({
      // Recessed: a black outline, then a light-below dark-above frame around it.
      {"recessed",
       ground + Style(16) + kButton,
       {{150, 99, 0},
        {150, 98, 8},
        {98, 110, 8},
        {150, 121, 15},
        {201, 110, 15},
        {201, 98, 3},
        {150, 97, 2}}},
      // Sunken: dark above and left, light below and right, one pixel inside.
      {"sunken",
       ground + Style(32768) + kButton,
       {{130, 101, 8}, {101, 110, 8}, {130, 118, 15}, {198, 110, 15}}},
      // Chisel in a button 20 high: 3 in from the sides, 2 from top and bottom.
      {"chisel",
       ground + Style(8) + kButton,
       {{125, 102, 8}, {125, 103, 15}, {103, 110, 8}, {104, 110, 15}, {125, 101, 7}}},
      // Selected: the bevel's light and dark edges change places.
      {"bevel", ground + Style(512) + kButton, {{150, 98, 15}, {150, 121, 8}}},
      {"selected bevel",
       ground + Style(512) + "!|1U" + Megas({100, 100, 199, 119}) + "0010<>OK<>\r\n",
       {{150, 98, 8}, {150, 121, 15}}},
  });
}

TEST(RipButtons, FixedSizeClipboardAndAutoStampedButtons) {
  const Drawn fixed = Draw(Style(0, 2, 30, 12) + "!|1U" + Megas({10, 10, 0, 0}) + "0000\r\n");
  EXPECT_EQ(CountColour(fixed.picture, 0, 0, kW - 1, kH - 1, 7), 30 * 12);
  EXPECT_EQ(fixed.picture.At(39, 21), 7);
  // A clipboard button is the clipboard's image at the button's corner.
  const Drawn clip =
      Draw("!|S010C|B" + Megas({0, 0, 9, 4}) + "|1C" + Megas({0, 0, 9, 4}) + "0\r\n!|1B" +
           Megas({0, 0, 2}) + Mega(1, 4) + Megas({0, 15, 0, 15, 8, 7, 0, 0, 14, 3}) + "000000|1U" +
           Megas({50, 50, 0, 0}) + "0000\r\n");
  EXPECT_EQ(CountColour(clip.picture, 50, 50, 59, 54, 12), 50);
  // Auto-stamp: the first button (with its bevel, without its label) becomes the image of the
  // next ones.
  const Drawn stamped =
      Draw(Style(64 + 512) + kButton + "!|1U" + Megas({300, 200, 0, 0, 'O'}) + "00<>OK<>\r\n");
  for (int y = -2; y < 22; ++y) {
    for (int x = -2; x < 102; ++x) {
      ASSERT_EQ(stamped.picture.At(300 + 2 + x, 200 + 2 + y), stamped.picture.At(100 + x, 100 + y))
          << x << "," << y;
    }
  }
}

TEST(RipButtons, IconButtonsAreNamedAsNotDrawn) {
  const Drawn d = Draw("!|1B" + Megas({0, 0, 2}) + Mega(128, 4) +
                       Megas({2, 15, 4, 15, 8, 7, 0, 0, 14, 3}) + "000000\r\n" + kButton);
  ASSERT_EQ(d.problems.size(), 1u);
  EXPECT_NE(d.problems[0].find("icon"), std::string::npos);
}

// ---- Bounds ----------------------------------------------------------------------------------

TEST(RipBounds, HugeShapesDrawWhatShowsOfThem) {
  // The largest MegaNums: a circle centred far off the screen, an oval that covers it all.
  const Drawn d = Draw("!|c0F|C" + Megas({1295, 1295, 1295}) + "|S0105|o" +
                       Megas({320, 175, 1295, 1295}) + "|L0000ZZZZ|1C0000ZZZZ0|1P0000000" +
                       "|1P0100000|v0000ZZZZ|F" + Megas({10, 10, 0}) + "\r\n");
  EXPECT_EQ(CountColour(d.picture, 0, 0, kW - 1, kH - 1, 5), kW * kH);
  EXPECT_TRUE(d.problems.empty()) << d.problems[0];
}

TEST(RipBounds, PolygonOfTheMostPointsAndLongTexts) {
  std::string points = Mega(1295);
  for (int i = 0; i < 1295; ++i) points += Megas({(i * 7) % 640, (i % 2) * 300 + 20});
  const Drawn d = Draw("!|c0F|S0104|p" + points + "|@0000" + std::string(100000, 'x') + "|T" +
                       std::string(100000, 'y') + "\r\n");
  EXPECT_GT(CountColour(d.picture, 0, 21, kW - 1, 319, 4), 0);
  EXPECT_EQ(d.picture.At(0, 20), 15);
}

}  // namespace
}  // namespace quorvane::preview
