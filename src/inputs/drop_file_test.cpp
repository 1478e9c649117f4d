#include "inputs/drop_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

// The lines of a TriBBS drop file: which CallerInfo field each of the 19 fills.
TEST(DropFile, TheTableHoldsTheNineteenLinesInOrder) {
  ASSERT_EQ(DropTable().size(), 19u);
  for (size_t n = 0; n < DropTable().size(); ++n) EXPECT_EQ(DropTable()[n].line, int(n) + 1);
  static const struct {
    int line;
    std::string CallerInfo::*field;
  } kFields[] = {
      {1, &CallerInfo::UserNumber},  {2, &CallerInfo::UserName},    {3, &CallerInfo::Password},
      {8, &CallerInfo::PhoneNumber}, {9, &CallerInfo::CallingFrom}, {10, &CallerInfo::Birthdate},
      {11, &CallerInfo::NodeNumber}, {13, &CallerInfo::BaudRate},   {19, &CallerInfo::Alias},
  };
  for (const auto& f : kFields) EXPECT_EQ(DropTable()[f.line - 1].text, f.field) << f.line;
  EXPECT_EQ(DropTable()[3].number, &CallerInfo::SecurityLevel);
}

// Each line of the file read into its field, every line a value of its own so that a line
// read into the wrong field shows.
TEST(DropFile, EachLineFillsItsFieldAsItsKindSays) {
  static const struct {
    const char* name;
    const char* speed;
    const char* level;
    const char* baud;
    std::int32_t security;
  } cases[] = {
      {"a modem call", "2400", "10", "2400", 10},
      {"a local call", "0", "255", "Local", 255},
      {"a speed of 00 is no local call", "00", "x", "00", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::DropLines lines;
    for (int n = 1; n <= 19; ++n) lines[n] = "value " + std::to_string(n);
    lines[4] = c.level;
    lines[13] = c.speed;
    test::BbsDir dir;
    dir.Write("Tribbs.sys", lines.Text());
    FileSystem fs(dir.root());
    const CallerInfo caller = ReadDropFile(fs);
    for (const DropLine& line : DropTable()) {
      if (line.text == nullptr || line.kind == DropKind::kSpeed) continue;
      EXPECT_EQ(caller.*line.text, "value " + std::to_string(line.line)) << line.name;
    }
    EXPECT_EQ(caller.BaudRate, c.baud);
    EXPECT_EQ(caller.SecurityLevel, c.security);
  }
}

TEST(DropFile, EighteenLinesAreAReadPastTheEnd) {
  test::DropLines lines;
  std::string text = lines.Text();
  text.erase(text.rfind("JD\r\n"));
  test::BbsDir dir;
  dir.Write("Tribbs.sys", text);
  FileSystem fs(dir.root());
  try {
    ReadDropFile(fs);
    ADD_FAILURE() << "read without its alias line";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kOther);
  }
}

}  // namespace
}  // namespace quorvane
