/*
 * Checks the table's lookups against line numbers written out by hand, then reads a generated
 * configuration file and compares each field with the text of its line.
 */
#include "inputs/bulletin_config.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

TEST(ConfigTable, EveryLineOnceAndEveryQuestionAnswered) {
  std::set<std::string_view> names;
  int count = 0;
  for (const ConfigLine& line : ConfigTable()) {
    ++count;
    // The second member of insert's result is false for a name already in the set, so a duplicate
    // is reported with its line number.
    EXPECT_TRUE(names.insert(line.name).second) << line.line;
    EXPECT_EQ(&ConfigLineAt(line.line), &line);
    // Addresses are compared, not contents. If two rows shared a field, LineOf would return the
    // first and this would fail at the second.
    EXPECT_EQ(&LineOf(line.field), &line);
  }
  EXPECT_EQ(count, 21);
  static const struct {
    Bulletin bulletin;
    int base, ansi, ascii, rip;
  } bulletins[] = {{Bulletin::kLastTenCallers, 5, 6, 7, 8},
                   {Bulletin::kLastTenNewUsers, 18, 19, 20, 21}};
  for (const auto& b : bulletins) {
    EXPECT_EQ(BaseNameLine(b.bulletin).line, b.base);
    EXPECT_EQ(SwitchLine(b.bulletin, Rendering::kAnsi).line, b.ansi);
    EXPECT_EQ(SwitchLine(b.bulletin, Rendering::kPlain).line, b.ascii);
    EXPECT_EQ(SwitchLine(b.bulletin, Rendering::kRip).line, b.rip);
  }
  EXPECT_EQ(BaseNameLine(Bulletin::kNotices).line, 9);
  EXPECT_EQ(TemplateLine(EventKind::kNewUser, Rendering::kAnsi).line, 10);
  EXPECT_EQ(TemplateLine(EventKind::kNewUser, Rendering::kRip).line, 12);
  EXPECT_EQ(TemplateLine(EventKind::kDropCarrier, Rendering::kPlain).line, 14);
  EXPECT_EQ(LineLabel(ConfigLineAt(16)), "line 16 (ExcludeFlag)");
}

TEST(ConfigTable, TheReaderFillsEachLineIntoItsField) {
  test::ConfigLines lines;
  // Each value is distinct and starts with a space, so both a swapped line and a trimmed one would
  // show.
  for (int n = 1; n <= 21; ++n) lines[n] = " value of line " + std::to_string(n);
  test::BbsDir dir;
  dir.Write("Quorvane.cfg", lines.Text() + "line 22 is never read\r\n");
  FileSystem fs(dir.root());
  const BulletinConfig config = ReadBulletinConfig(fs);
  for (const ConfigLine& line : ConfigTable()) {
    EXPECT_EQ(ValueOf(config, line), " value of line " + std::to_string(line.line));
  }
  // The loop above uses the reader's own member pointers and would miss two swapped fields; naming
  // members directly checks both ends of the table.
  EXPECT_EQ(config.LtnuRipFlag, " value of line 21");
  EXPECT_EQ(config.BbsName, " value of line 1");
}

}  // namespace
}  // namespace quorvane
