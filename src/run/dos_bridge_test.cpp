#include "run/dos_bridge.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Only names of the bridge's form are taken: "Q", seven hexadecimal digits, one of the
// five extensions; the number comes out in upper case.
TEST(DosBridge, NamesOfTheBridge) {
  const struct {
    const char* name;
    bool bridge;
    BridgeFile kind;
    const char* number;
    const char* answer;  // the answer's name for the same call
  } cases[] = {
      {"Q01A2B3C.REQ", true, BridgeFile::kRequest, "01A2B3C", "Q01A2B3C.ANS"},
      {"q01a2b3c.req", true, BridgeFile::kRequest, "01A2B3C", "q01a2b3c.ans"},
      {"QFFFFFFF.RUN", true, BridgeFile::kTaken, "FFFFFFF", "QFFFFFFF.ANS"},
      {"Q0000000.ANT", true, BridgeFile::kAnswerBeingWritten, "0000000", "Q0000000.ANS"},
      {"Q0000000.RQT", true, BridgeFile::kRequestBeingWritten, "0000000", "Q0000000.ANS"},
      {"Q0000000.ANS", true, BridgeFile::kAnswer, "0000000", "Q0000000.ANS"},
      {"Q0000000.Req", false, {}, "", ""},   // mixed case is no DOS program's
      {"Q000000G.REQ", false, {}, "", ""},   // not a hexadecimal digit
      {"Q000000.REQ", false, {}, "", ""},    // six digits
      {"Q00000000.REQ", false, {}, "", ""},  // eight digits
      {"X0000000.REQ", false, {}, "", ""},
      {"Q0000000.TXT", false, {}, "", ""},
      {"QVSERVE.LCK", false, {}, "", ""},
      {"Q0000000.REQ.tmp", false, {}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto name = ParseBridgeName(c.name);
    ASSERT_EQ(name.has_value(), c.bridge);
    if (!name) continue;
    EXPECT_EQ(name->kind, c.kind);
    EXPECT_EQ(name->number, c.number);
    EXPECT_EQ(BridgeFileName(*name, BridgeFile::kAnswer), c.answer);
  }
}

TEST(DosBridge, ARequestIsItsCallsOneLine) {
  const BridgeName name = *ParseBridgeName("Q01A2B3C.REQ");
  EXPECT_EQ(CheckRequest(name, "QVCALL 01A2B3C\r\n", false), RequestCheck::kValid);
  EXPECT_EQ(CheckRequest(name, "QVCALL 01A2B3C\r\n", true), RequestCheck::kOversized);
  EXPECT_EQ(CheckRequest(name, "QVCALL 01a2b3c\r\n", false), RequestCheck::kMalformed);
  EXPECT_EQ(CheckRequest(name, "QVCALL 01A2B3D\r\n", false), RequestCheck::kMalformed);
  EXPECT_EQ(CheckRequest(name, "QVCALL 01A2B3C\n", false), RequestCheck::kMalformed);
  EXPECT_EQ(CheckRequest(name, "QVCALL 01A2B3C\r\nX", false), RequestCheck::kMalformed);
  EXPECT_EQ(CheckRequest(name, "", false), RequestCheck::kMalformed);
}

// Cells as text-mode video memory holds them: the byte, then the colour on black, with
// bit 7 for blinking (the handlers' colour 20 is 84h); the cursor where the next byte goes.
TEST(DosBridge, TheAnswerHoldsTheCellsAsVideoMemoryDoes) {
  Console console;
  console.Clear();
  console.SetColour(1);
  console.Write("\xC9");
  console.SetColour(20);
  console.MoveTo(20, 2);
  console.Write("E");
  console.SetColour(15);
  console.MoveTo(25, 79);
  console.Write(std::string("\x00\xFF", 2));  // fills row 25: the wrap is pending
  const std::string answer = AnswerBytes("01A2B3C", 0, console);
  ASSERT_EQ(answer.size(), 4017u);
  EXPECT_EQ(answer.substr(0, 14), "QVCALL 01A2B3C");
  EXPECT_EQ(answer[14], 0);   // exit status
  EXPECT_EQ(answer[15], 25);  // a pending wrap on the last row: column 80
  EXPECT_EQ(answer[16], 80);
  const std::string cells = answer.substr(17);
  EXPECT_EQ(cells.substr(0, 4), std::string("\xC9\x01 \x07", 4));
  EXPECT_EQ(cells.substr((19 * 80 + 1) * 2, 2), std::string("E\x84", 2));
  EXPECT_EQ(cells.substr((24 * 80 + 78) * 2, 4), std::string("\x00\x0F\xFF\x0F", 4));

  console.MoveTo(18, 2);
  console.Write("x");
  console.LineEnd();
  const std::string after_line = AnswerBytes("01A2B3C", 0, console);
  EXPECT_EQ(after_line[15], 19);
  EXPECT_EQ(after_line[16], 1);
  console.MoveTo(3, 80);
  console.Write("y");  // wrap pending after row 3: the cursor is at the next row's start
  const std::string wrapped = AnswerBytes("01A2B3C", 0, console);
  EXPECT_EQ(wrapped[15], 4);
  EXPECT_EQ(wrapped[16], 1);
}

}  // namespace
}  // namespace quorvane
