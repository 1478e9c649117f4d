#include "serve/dos_bridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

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
      {"Q0000000.NUM", true, BridgeFile::kNumberTaken, "0000000", "Q0000000.ANS"},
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

// A request as QVCALL lays it out, byte by byte: its line, the heartbeat, the DOS date and
// time, the drop file's state, DOS's error code, its length and its bytes.
TEST(DosBridge, ARequestCarriesTheDropFileAndTheDosTime) {
  const BridgeName name = *ParseBridgeName("Q01A2B3C.REQ");
  const std::string line = "QVCALL 01A2B3C\r\n";
  const std::string drop = "12\r\nJOHN DOE\r\n";
  // Heartbeat 0102h; 2026 = 07EAh; 12/22, 24:00:05.07; bytes follow; 14 of them.
  const std::string header = line + std::string("\x02\x01\xEA\x07\x0C\x16\x18\x00\x05\x07", 10) +
                             std::string("\x00\x00\x0E\x00\x00\x00", 6);
  ASSERT_EQ(header.size(), kRequestHeaderSize);
  Request r;
  ASSERT_EQ(CheckRequest(name, header + drop, false, &r), RequestCheck::kValid);
  EXPECT_EQ(r.number, "01A2B3C");
  EXPECT_EQ(r.heartbeat, 0x0102);
  EXPECT_EQ(r.dos_time.year, 2026);
  EXPECT_EQ(r.dos_time.month, 12);
  EXPECT_EQ(r.dos_time.day, 22);
  EXPECT_EQ(r.dos_time.hour, 24);  // DOSBox past midnight, kept
  EXPECT_EQ(r.dos_time.minute, 0);
  EXPECT_EQ(r.dos_time.second, 5);
  EXPECT_EQ(r.dos_time.hundredths, 7);
  EXPECT_EQ(r.drop_state, kDropBytes);
  EXPECT_EQ(r.drop_file, drop);
  EXPECT_EQ(RequestBytes(r), header + drop);

  // No drop file: state 1, no bytes.
  std::string none = header;
  none[kDropStateOffset] = 1;
  none[kDropLengthOffset] = 0;
  ASSERT_EQ(CheckRequest(name, none, false, &r), RequestCheck::kValid);
  EXPECT_EQ(r.drop_state, kDropNone);
  EXPECT_EQ(r.drop_file, "");

  const struct {
    const char* what;
    std::string bytes;
  } bad[] = {
      {"the number in lower case", "QVCALL 01a2b3c\r\n" + header.substr(16) + drop},
      {"another number", "QVCALL 01A2B3D\r\n" + header.substr(16) + drop},
      {"LF alone", "QVCALL 01A2B3C\n" + header.substr(16) + drop},
      {"a byte more than its length says", header + drop + "X"},
      {"a byte less", header + drop.substr(1)},
      {"cut in the header", header.substr(0, 31)},
      {"no drop file, but bytes", none + "X"},
      {"empty", ""},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CheckRequest(name, c.bytes, false, &r), RequestCheck::kMalformed);
  }
  EXPECT_EQ(CheckRequest(name, header + drop, true, &r), RequestCheck::kOversized);
}

// The numbers QVCALL.ASM states for the exchange are the ones of this side.
TEST(DosBridge, QvcallStatesTheSameConstants) {
#ifndef QUORVANE_QVCALL_ASM
  GTEST_SKIP() << "the DOS side's source is not known to this build";
#else
  std::ifstream in(QUORVANE_QVCALL_ASM);
  ASSERT_TRUE(in.good()) << QUORVANE_QVCALL_ASM;
  std::map<std::string, long> stated;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name, equ, value;
    if (words >> name >> equ >> value && equ == "equ") {
      char* end = nullptr;
      const bool hex = !value.empty() && (value.back() == 'h' || value.back() == 'H');
      const long number = std::strtol(value.c_str(), &end, hex ? 16 : 10);
      if (end != value.c_str() && (hex ? *end == 'h' || *end == 'H' : *end == '\0')) {
        stated[name] = number;
      }
    }
  }
  const std::pair<const char*, long> expected[] = {
      {"ANSWER_HEADER_SIZE", static_cast<long>(kAnswerHeaderSize)},
      {"CELLS_SIZE", static_cast<long>(kAnswerSize - kAnswerHeaderSize)},
      {"REQUEST_HEADER_SIZE", static_cast<long>(kRequestHeaderSize)},
      {"HEARTBEAT_AT", static_cast<long>(kHeartbeatOffset)},
      {"DATE_AT", static_cast<long>(kDateOffset)},
      {"TIME_AT", static_cast<long>(kTimeOffset)},
      {"DROP_STATE_AT", static_cast<long>(kDropStateOffset)},
      {"DROP_ERROR_AT", static_cast<long>(kDropErrorOffset)},
      {"DROP_LENGTH_AT", static_cast<long>(kDropLengthOffset)},
      {"DROP_BYTES", kDropBytes},
      {"DROP_NONE", kDropNone},
      {"DROP_UNREADABLE", kDropUnreadable},
      {"HEARTBEAT_TICKS", kHeartbeatTicks},
      {"DEFAULT_LIMIT", kDefaultLimitSeconds},
      {"RESULT_FAILED", kResultFailed},
  };
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    ASSERT_EQ(stated.count(name), 1u);
    EXPECT_EQ(stated[name], value);
  }
  // QVCALL waits longer than a run waits for another node.
  EXPECT_GT(kDefaultLimitSeconds, 60);
  // Its heartbeat comes well within the time that tells the server it is gone.
  EXPECT_LT(kHeartbeatTicks * 3 * 1000 / 18, kGoneAfter.count());
#endif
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
  // The result byte carries what it is given (1: the run failed), never a constant.
  const std::string answer = AnswerBytes("01A2B3C", 1, console);
  ASSERT_EQ(answer.size(), 4017u);
  EXPECT_EQ(answer.substr(0, 14), "QVCALL 01A2B3C");
  EXPECT_EQ(answer[14], 1);   // the result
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
