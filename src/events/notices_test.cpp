/*
 * Checks the text of the four notices, byte for byte, against lines written in the byte notation
 * that Bytes expands. The table kNotices lets a test run the same values through each kind and
 * rendering, and tells it where the lines of interest stand. Whole notices are compared once with
 * sample values; the other tests then vary one thing at a time: the caller's fields, the BBS name,
 * or the clock. A fixed clock serves where time does not matter, and a stepping one shows which
 * reading ends up in which line.
 */
#include "events/notices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/byte_notation.h"
#include "tests/support/screen_lines.h"

namespace quorvane::test {
namespace {

// Makes one rendering of a notice.
using Render = std::string (*)(const NoticeValues&, Clock&);

// These four wrappers bind the event kind, so that each rendering fits the Render pointer and can
// stand in a table.
std::string NewUserNoticeAnsi(const NoticeValues& v, Clock& c) {
  return AnsiNotice(EventKind::kNewUser, v, c);
}
std::string NewUserNoticePlain(const NoticeValues& v, Clock& c) {
  return PlainNotice(EventKind::kNewUser, v, c);
}
std::string DropCarrierNoticeAnsi(const NoticeValues& v, Clock& c) {
  return AnsiNotice(EventKind::kDropCarrier, v, c);
}
std::string DropCarrierNoticePlain(const NoticeValues& v, Clock& c) {
  return PlainNotice(EventKind::kDropCarrier, v, c);
}

// The order matters: the title and the date tests index their expected lines by position in this
// table. An ANSI notice has 7 lines before the fields, then 9 fields, 2 rules, the @MORE@ line and
// a reset line, 20 in all. A plain one has neither the opening nor the reset line, which gives 18
// lines and moves the fields up to index 6.
const struct {
  const char* name;
  Render render;
  size_t line_count;
  size_t first_field_line;  // index of the User Number line
  bool ansi;
} kNotices[] = {
    {"new-user ANSI", NewUserNoticeAnsi, 20, 7, true},
    {"new-user plain", NewUserNoticePlain, 18, 6, false},
    {"dropped-carrier ANSI", DropCarrierNoticeAnsi, 20, 7, true},
    {"dropped-carrier plain", DropCarrierNoticePlain, 18, 6, false},
};

// Name and From are padded to 18 characters as the caller history holds them (10 + 8 and 15 + 3),
// and the notices must keep that padding.
NoticeValues SampleValues() {
  NoticeValues v;
  v.BbsName = "Quorvane Test BBS";
  v.UserNumber = "42";
  v.Name = Bytes("NEW CALLER{SP*8}");
  v.Alias = "Newbie";
  v.Birthdate = "01/02/70";
  v.SecurityLevel = 10;
  v.PhoneNumber = "555-123-4567";
  v.From = Bytes("Springfield, IL{SP*3}");
  v.BaudRate = "2400";
  return v;
}

// The last number, a fraction of a second, is zero, so rounding does not change the time shown.
const ClockReading kCallEnd{2026, 12, 22, 11, 31, 7, 0};

TEST(NoticesTest, WholeNotices) {
  // The two kinds differ in small ways that are easy to even out by mistake. The plain header gap
  // is 36 spaces for a new user and 34 for a dropped carrier, while the ANSI one moves 36 columns
  // in both. Plain rules are 78 and 77 wide, ANSI rules 78. "Time on:" is followed by four spaces
  // in ANSI but by two in plain.
  static const struct {
    Render render;
    const char* name;
    std::vector<std::string_view> lines;
  } cases[] = {
      {NewUserNoticeAnsi,
       "new-user ANSI",
       {
           "{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m",
           "{ESC}[0;1;30mQuorvane Bulletin Maker{ESC}[36CQuorvane ver 3.00",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[12C{ESC}[1;36mThe Following User is a New User on{SP*2}Quorvane Test BBS",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[12C{ESC}[1;33mDate on: {ESC}[37m12-22-2026",
           "{ESC}[12C{ESC}[33mTime of Call: {ESC}[37m11:31:07",
           "{ESC}[12C{ESC}[33mUser Number:{SP*2}{ESC}[37m42",
           "{ESC}[12C{ESC}[33mUser Name:{SP*4}{ESC}[37mNEW CALLER{SP*8}",
           "{ESC}[12C{ESC}[33mUser Alias:{SP*3}{ESC}[37mNewbie",
           "{ESC}[12C{ESC}[33mUser Password: {ESC}[37m********",
           "{ESC}[12C{ESC}[33mUser Birthdate: {ESC}[37m01/02/70",
           "{ESC}[12C{ESC}[33mUser Security Level: {ESC}[37m{SP}10{SP}",
           "{ESC}[12C{ESC}[33mUser Phone Number: {ESC}[37m555-123-4567",
           "{ESC}[12C{ESC}[33mCalling From: {ESC}[37mSpringfield, IL{SP*3}",
           "{ESC}[12C{ESC}[33mUser Baud Rate: {ESC}[37m2400",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[1;37m@MORE@",
           "{ESC}[0m{ESC}[255D",
       }},
      {NewUserNoticePlain,
       "new-user plain",
       {
           "Quorvane Bulletin Maker{SP*36}Quorvane ver 3.00",
           "{CD*78}",
           "{SP*12}The Following User is a New User on{SP*2}Quorvane Test BBS",
           "{CD*78}",
           "{SP*12}Date on: 12-22-2026",
           "{SP*12}Time of Call: 11:31:07",
           "{SP*12}User Number:{SP*2}42",
           "{SP*12}User Name:{SP*4}NEW CALLER{SP*8}",
           "{SP*12}User Alias:{SP*3}Newbie",
           "{SP*12}User Password: ********",
           "{SP*12}User Birthdate: 01/02/70",
           "{SP*12}User Security Level: {SP}10{SP}",
           "{SP*12}User Phone Number: 555-123-4567",
           "{SP*12}Calling From: Springfield, IL{SP*3}",
           "{SP*12}User Baud Rate: 2400",
           "{CD*78}",
           "{CD*78}",
           "@MORE@",
       }},
      {DropCarrierNoticeAnsi,
       "dropped-carrier ANSI",
       {
           "{ESC}[?7h{ESC}[255D{ESC}[40m",
           "{ESC}[0;1;30mQuorvane Bulletin Maker{ESC}[36CQuorvane ver 3.00",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[12C{ESC}[1;36mThe Following User Has Dropped Carrier on Quorvane Test BBS",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[12C{ESC}[1;33mDate on:{SP*2}{ESC}[37m12-22-2026",
           "{ESC}[12C{ESC}[33mTime on:{SP*4}{ESC}[37m11:31:07",
           "{ESC}[12C{ESC}[33mUser Number:{SP*2}{ESC}[37m42",
           "{ESC}[12C{ESC}[33mUser Name:{SP*4}{ESC}[37mNEW CALLER{SP*8}",
           "{ESC}[12C{ESC}[33mUser Alias:{SP*3}{ESC}[37mNewbie",
           "{ESC}[12C{ESC}[33mUser Password: {ESC}[37m********",
           "{ESC}[12C{ESC}[33mUser Birthdate: {ESC}[37m01/02/70",
           "{ESC}[12C{ESC}[33mUser Security Level: {ESC}[37m{SP}10{SP}",
           "{ESC}[12C{ESC}[33mUser Phone Number: {ESC}[37m555-123-4567",
           "{ESC}[12C{ESC}[33mCalling From: {ESC}[37mSpringfield, IL{SP*3}",
           "{ESC}[12C{ESC}[33mUser Baud Rate: {ESC}[37m2400",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[0;34m{CD*78}",
           "{ESC}[1;37m@MORE@",
           "{ESC}[0m{ESC}[255D",
       }},
      {DropCarrierNoticePlain,
       "dropped-carrier plain",
       {
           "Quorvane Bulletin Maker{SP*34}Quorvane ver 3.00",
           "{CD*77}",
           "{SP*12}The Following User Has Dropped Carrier on Quorvane Test BBS",
           "{CD*77}",
           "{SP*12}Date on:{SP*2}12-22-2026",
           "{SP*12}Time on:{SP*2}11:31:07",
           "{SP*12}User Number:{SP*2}42",
           "{SP*12}User Name:{SP*4}NEW CALLER{SP*8}",
           "{SP*12}User Alias:{SP*3}Newbie",
           "{SP*12}User Password: ********",
           "{SP*12}User Birthdate: 01/02/70",
           "{SP*12}User Security Level: {SP}10{SP}",
           "{SP*12}User Phone Number: 555-123-4567",
           "{SP*12}Calling From: Springfield, IL{SP*3}",
           "{SP*12}User Baud Rate: 2400",
           "{CD*77}",
           "{CD*77}",
           "@MORE@",
       }},
  };
  for (const auto& c : cases) {
    FixedClock clock(kCallEnd);
    // Comparing the whole text also covers the CR LF after the last line, which a comparison by
    // lines could miss.
    EXPECT_EQ(c.render(SampleValues(), clock), File(c.lines)) << c.name;
  }
}

// The nine field lines up to their values, as both notices write them.
const char* const kAnsiFieldLabels[9] = {
    "{ESC}[12C{ESC}[33mUser Number:{SP*2}{ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Name:{SP*4}{ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Alias:{SP*3}{ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Password: {ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Birthdate: {ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Security Level: {ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Phone Number: {ESC}[37m",
    "{ESC}[12C{ESC}[33mCalling From: {ESC}[37m",
    "{ESC}[12C{ESC}[33mUser Baud Rate: {ESC}[37m",
};
// Same order as the ANSI labels, since the test picks from either array with one index.
const char* const kPlainFieldLabels[9] = {
    "{SP*12}User Number:{SP*2}",  "{SP*12}User Name:{SP*4}", "{SP*12}User Alias:{SP*3}",
    "{SP*12}User Password: ",     "{SP*12}User Birthdate: ", "{SP*12}User Security Level: ",
    "{SP*12}User Phone Number: ", "{SP*12}Calling From: ",   "{SP*12}User Baud Rate: ",
};

// Runs each set of caller values through all four notices: 5 cases, 4 notices and 9 field lines
// make 180 comparisons. Labels and values are kept apart, so one list of shown values serves both
// renderings.
TEST(NoticesTest, FieldLines) {
  static const struct {
    const char* name;
    // UserNumber, Name, Alias, Birthdate, PhoneNumber, From, BaudRate.
    const char* caller[7];
    // Shown with a space after it and, unless negative, one before it: 0 becomes " 0 " and -5
    // becomes "-5 ". The two limits of the type check that no digit is lost.
    std::int32_t level;
    // Has two entries more than the caller's values: the mask at index 3 and the level at index 5.
    // From the mask on the two lists no longer run in step, so the birthdate is caller[3] but
    // shown[4].
    const char* shown[9];  // the values the nine lines end in
  } cases[] = {
      {"level 0, empty alias, local log-on",
       {"1", "SYSOP{SP*13}", "", "", "", "Local{SP*13}", "Local"},
       0,
       {"1", "SYSOP{SP*13}", "", "********", "", "{SP}0{SP}", "", "Local{SP*13}", "Local"}},
      {"negative level",
       {"7", "JANE ROE{SP*10}", "Jane", "03/04/81", "555-0000", "Dallas, TX{SP*8}", "14400"},
       -5,
       {"7", "JANE ROE{SP*10}", "Jane", "********", "03/04/81", "-5{SP}", "555-0000",
        "Dallas, TX{SP*8}", "14400"}},
      {"lowest level",
       {"7", "X", "Y", "Z", "P", "F", "B"},
       std::numeric_limits<std::int32_t>::min(),
       {"7", "X", "Y", "********", "Z", "-2147483648{SP}", "P", "F", "B"}},
      {"highest level",
       {"7", "X", "Y", "Z", "P", "F", "B"},
       std::numeric_limits<std::int32_t>::max(),
       {"7", "X", "Y", "********", "Z", "{SP}2147483647{SP}", "P", "F", "B"}},
      // Control bytes become "?", NUL stays; RIPscrip specials mean nothing here.
      {"control bytes in caller text",
       {"7{ESC}[2J", "EVIL{ESC}[2J{00}X{SP*8}", "{07}a|b!c{5C}{7F}", "12/31/99{0D}{0A}",
        "{01}555{02}", "Here{00}There{1A}{SP*7}", "14400{09}"},
       20,
       {"7?[2J", "EVIL?[2J{00}X{SP*8}", "?a|b!c{5C}?", "********", "12/31/99??", "{SP}20{SP}",
        "?555?", "Here{00}There?{SP*7}", "14400?"}},
  };
  for (const auto& c : cases) {
    // A new object for each case, so nothing carries over from the one before.
    NoticeValues v;
    v.BbsName = "Quorvane Test BBS";
    v.UserNumber = Bytes(c.caller[0]);
    v.Name = Bytes(c.caller[1]);
    v.Alias = Bytes(c.caller[2]);
    v.Birthdate = Bytes(c.caller[3]);
    v.PhoneNumber = Bytes(c.caller[4]);
    v.From = Bytes(c.caller[5]);
    v.BaudRate = Bytes(c.caller[6]);
    v.SecurityLevel = c.level;
    for (const auto& notice : kNotices) {
      FixedClock clock(kCallEnd);
      const std::vector<std::string> lines = SplitLines(notice.render(v, clock));
      ASSERT_EQ(lines.size(), notice.line_count) << c.name << ", " << notice.name;
      for (size_t i = 0; i < 9; ++i) {
        const char* label = notice.ansi ? kAnsiFieldLabels[i] : kPlainFieldLabels[i];
        // The whole line is compared, so anything written after the value, such as an extra colour
        // sequence, fails too.
        EXPECT_EQ(lines[notice.first_field_line + i], Bytes(label) + Bytes(c.shown[i]))
            << c.name << ", " << notice.name << ", field line " << i + 1;
      }
    }
  }
}

// The name is the last thing on the title line, so an empty one leaves the title with its trailing
// spaces, two for a new user and one for a dropped carrier. These must not be trimmed.
TEST(NoticesTest, TitleLineCarriesBbsNameAsConfigured) {
  static const struct {
    const char* bbs_name;
    const char* titles[4];  // in the order of kNotices
  } cases[] = {
      {"",
       {"{ESC}[12C{ESC}[1;36mThe Following User is a New User on{SP*2}",
        "{SP*12}The Following User is a New User on{SP*2}",
        "{ESC}[12C{ESC}[1;36mThe Following User Has Dropped Carrier on{SP}",
        "{SP*12}The Following User Has Dropped Carrier on{SP}"}},
      // The sysop's own text: not made safe like caller text.
      {"{ESC}[5mBlink|BBS{01}",
       {"{ESC}[12C{ESC}[1;36mThe Following User is a New User on{SP*2}{ESC}[5mBlink|BBS{01}",
        "{SP*12}The Following User is a New User on{SP*2}{ESC}[5mBlink|BBS{01}",
        "{ESC}[12C{ESC}[1;36mThe Following User Has Dropped Carrier on{SP}{ESC}[5mBlink|BBS{01}",
        "{SP*12}The Following User Has Dropped Carrier on{SP}{ESC}[5mBlink|BBS{01}"}},
  };
  for (const auto& c : cases) {
    NoticeValues v = SampleValues();
    v.BbsName = Bytes(c.bbs_name);
    for (size_t n = 0; n < std::size(kNotices); ++n) {
      FixedClock clock(kCallEnd);
      const std::vector<std::string> lines = SplitLines(kNotices[n].render(v, clock));
      // The ANSI notice has its opening line in front, which moves the title from index 2 to 3.
      const size_t title_line = kNotices[n].ansi ? 3 : 2;
      ASSERT_GT(lines.size(), title_line);
      EXPECT_EQ(lines[title_line], Bytes(c.titles[n]))
          << "BbsName \"" << c.bbs_name << "\", " << kNotices[n].name;
    }
  }
}

// Gives its readings one after the other, the last one from then on.
class SteppingClock : public Clock {
 public:
  // Needs at least one reading; with none, Now would have no element to return.
  explicit SteppingClock(std::vector<ClockReading> readings) : readings_(std::move(readings)) {}
  ClockReading Now() override {
    ++reads_;
    // The count goes up first, so the index is one less, held at the last reading. With two
    // readings, the first call gives index 0, the second 1, and a third min(3, 2) - 1 = 1 again.
    return readings_[std::min(reads_, readings_.size()) - 1];
  }
  // Counts every call of Now, also those that repeat the last reading.
  size_t reads() const { return reads_; }

 private:
  std::vector<ClockReading> readings_;
  size_t reads_ = 0;
};

TEST(NoticesTest, DateAndTimeAreEachReadAsTheirLineIsWritten) {
  // The date line is written just before midnight, the time line just after it.
  static const struct {
    // The date comes from the first reading and the time from the second. A notice that read the
    // clock once would show 12-31-2026 with 23:59:58, and one that read the time first would show
    // the new year's date.
    const char* date_line;
    const char* time_line;
  } expected[] = {
      {"{ESC}[12C{ESC}[1;33mDate on: {ESC}[37m12-31-2026",
       "{ESC}[12C{ESC}[33mTime of Call: {ESC}[37m00:00:02"},
      {"{SP*12}Date on: 12-31-2026", "{SP*12}Time of Call: 00:00:02"},
      {"{ESC}[12C{ESC}[1;33mDate on:{SP*2}{ESC}[37m12-31-2026",
       "{ESC}[12C{ESC}[33mTime on:{SP*4}{ESC}[37m00:00:02"},
      {"{SP*12}Date on:{SP*2}12-31-2026", "{SP*12}Time on:{SP*2}00:00:02"},
  };
  for (size_t n = 0; n < std::size(kNotices); ++n) {
    // A fresh clock for each notice, so each one starts before midnight.
    SteppingClock clock({{2026, 12, 31, 23, 59, 58, 10}, {2027, 1, 1, 0, 0, 2, 0}});
    const std::vector<std::string> lines = SplitLines(kNotices[n].render(SampleValues(), clock));
    // The date is the line before the time in both renderings, one index later in ANSI because of
    // the opening line.
    const size_t date_line = kNotices[n].ansi ? 5 : 4;
    ASSERT_GT(lines.size(), date_line + 1);
    EXPECT_EQ(lines[date_line], Bytes(expected[n].date_line)) << kNotices[n].name;
    EXPECT_EQ(lines[date_line + 1], Bytes(expected[n].time_line)) << kNotices[n].name;
    // Exactly two readings: one more, even if its value went unused, would shift the readings that
    // a following notice gets.
    EXPECT_EQ(clock.reads(), 2u) << kNotices[n].name;
  }
}

TEST(NoticesTest, TwoRenderingsWrittenOneAfterTheOtherShowTheirOwnTime) {
  // Each notice uses up two readings, the first for its date and the second for its time. The ANSI
  // notice takes the first pair and the plain one the second, so sharing one clock shows that
  // neither reuses the other's time.
  SteppingClock clock({{2026, 12, 22, 11, 31, 7, 0},
                       {2026, 12, 22, 11, 31, 7, 60},
                       {2026, 12, 22, 11, 31, 9, 0},
                       {2026, 12, 22, 11, 31, 9, 49}});
  const std::vector<std::string> ansi = SplitLines(NewUserNoticeAnsi(SampleValues(), clock));
  const std::vector<std::string> plain = SplitLines(NewUserNoticePlain(SampleValues(), clock));
  ASSERT_EQ(ansi.size(), 20u);
  ASSERT_EQ(plain.size(), 18u);
  // The time is rounded to the nearest second: 7 seconds with a fraction of 60 shows as 08.
  EXPECT_EQ(ansi[6], Bytes("{ESC}[12C{ESC}[33mTime of Call: {ESC}[37m11:31:08"));
  // Here the fraction is 49, just under half a second, so 9 seconds stays 09.
  EXPECT_EQ(plain[5], Bytes("{SP*12}Time of Call: 11:31:09"));
}

}  // namespace
}  // namespace quorvane::test
