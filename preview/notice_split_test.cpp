/*
 * Checks where a notification file is cut and which notices are then shown, each with a table of
 * cases. The splitting test decodes a case's file from byte notation, cuts it at the offsets
 * SplitNotices returns and compares the pieces byte for byte with the expected notices, so a cut
 * one byte off fails. The second test needs only counts, as NoticesShown works on indices and sees
 * no text.
 */
#include "notice_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_notation.h"

namespace quorvane::preview {
namespace {

using test::Bytes;

// The opening and closing lines of the two ANSI notices, as the program writes them.
const std::string kNewUserOpening = "{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m{0D}{0A}";
// The "?" in {ESC}[?7h is neither a digit nor ";", so it is read as the sequence's final byte and
// refused. That alone keeps this line out of the notice before it, as its D and m sequences would
// pass.
const std::string kDropOpening = "{ESC}[?7h{ESC}[255D{ESC}[40m{0D}{0A}";
const std::string kAnsiPause = "{ESC}[1;37m@MORE@{0D}{0A}";
const std::string kAnsiClosing = "{ESC}[0m{ESC}[255D{0D}{0A}";

TEST(SplitNoticesTest, EachNoticeEndsAtItsPauseAndTheLinesThatShowNothingAfterIt) {
  struct Case {
    const char* what;
    std::string file;                  // byte notation
    std::vector<std::string> notices;  // byte notation, in file order
    // Holds for the last notice only; earlier ones must be paused, since text without a pause can
    // only end a file.
    bool last_paused;
  };
  const Case cases[] = {
      {"empty file", "", {}, true},
      {"only spaces and a line end", "{SP*3}{0D}{0A}", {}, true},
      {"one plain notice", "A{0D}{0A}@MORE@{0D}{0A}", {"A{0D}{0A}@MORE@{0D}{0A}"}, true},
      {"two plain notices",
       "A{0D}{0A}@MORE@{0D}{0A}B{0D}{0A}@MORE@{0D}{0A}",
       {"A{0D}{0A}@MORE@{0D}{0A}", "B{0D}{0A}@MORE@{0D}{0A}"},
       true},
      {"ANSI new-user notice, then a dropped-carrier notice: the closing line goes with its "
       "notice, the opening line with the next",
       kNewUserOpening + "X{0D}{0A}" + kAnsiPause + kAnsiClosing + kDropOpening + "Y{0D}{0A}" +
           kAnsiPause + kAnsiClosing,
       {kNewUserOpening + "X{0D}{0A}" + kAnsiPause + kAnsiClosing,
        kDropOpening + "Y{0D}{0A}" + kAnsiPause + kAnsiClosing},
       true},
      {"a clear screen after a pause begins the next notice",
       "A{0D}{0A}@MORE@{0D}{0A}{ESC}[2J{0D}{0A}B{0D}{0A}@MORE@{0D}{0A}",
       {"A{0D}{0A}@MORE@{0D}{0A}", "{ESC}[2J{0D}{0A}B{0D}{0A}@MORE@{0D}{0A}"},
       true},
      {"empty lines after a pause go with the notice before",
       "A{0D}{0A}@MORE@{0D}{0A}{0D}{0A}B{0D}{0A}@MORE@{0D}{0A}",
       {"A{0D}{0A}@MORE@{0D}{0A}{0D}{0A}", "B{0D}{0A}@MORE@{0D}{0A}"},
       true},
      {"text after the pause on its line stays with it",
       "A @MORE@ x{0D}{0A}B{0D}{0A}@MORE@{0D}{0A}",
       {"A @MORE@ x{0D}{0A}", "B{0D}{0A}@MORE@{0D}{0A}"},
       true},
      {"LF line ends",
       "A{0A}@MORE@{0A}B{0A}@MORE@{0A}",
       {"A{0A}@MORE@{0A}", "B{0A}@MORE@{0A}"},
       true},
      {"a pause at the very end, without a line end", "A{0D}{0A}@MORE@", {"A{0D}{0A}@MORE@"}, true},
      {"text after the last pause is a notice cut short",
       "A{0D}{0A}@MORE@{0D}{0A}B cut",
       {"A{0D}{0A}@MORE@{0D}{0A}", "B cut"},
       false},
      {"colour resets after the last pause go with the last notice",
       "A{0D}{0A}@MORE@{0D}{0A}{ESC}[0m{SP*2}{0D}{0A}{00}",
       {"A{0D}{0A}@MORE@{0D}{0A}{ESC}[0m{SP*2}{0D}{0A}{00}"},
       true},
      {"a file without any pause is one notice cut short",
       "just text{0D}{0A}",
       {"just text{0D}{0A}"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Spans count decoded bytes: the one plain notice is 1 + 2 + 6 + 2 = 11 bytes long and gives
    // [0, 11).
    std::string file = Bytes(c.file);
    std::vector<NoticeSpan> spans = SplitNotices(file);
    // A wrong count ends the test here, since the loop below indexes c.notices by span.
    ASSERT_EQ(spans.size(), c.notices.size());
    for (size_t i = 0; i < spans.size(); ++i) {
      EXPECT_EQ(file.substr(spans[i].begin, spans[i].end - spans[i].begin), Bytes(c.notices[i]))
          << "notice " << i + 1;
      EXPECT_EQ(spans[i].paused, i + 1 < spans.size() || c.last_paused) << "notice " << i + 1;
    }
  }
}

TEST(NoticesShownTest, NewestFirstAndTheNewestTwentyUnlessAll) {
  struct Case {
    size_t count;
    bool all;
    size_t shown;  // how many, from the newest (count - 1) down
  };
  // With 25 notices and the limit of 20 the indices run from 24 down to 5; with `all` set they go
  // on to 0.
  const Case cases[] = {{0, false, 0},   {1, false, 1},  {3, false, 3}, {20, false, 20},
                        {25, false, 20}, {25, true, 25}, {0, true, 0}};
  for (const Case& c : cases) {
    std::vector<size_t> shown = NoticesShown(c.count, 20, c.all);
    ASSERT_EQ(shown.size(), c.shown) << c.count << " notices, all " << c.all;
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], c.count - 1 - i);
  }
}

}  // namespace
}  // namespace quorvane::preview
