/*
 * Checks the template copy on its own and then the events as a whole run produces them. The
 * AppendTemplate tests call the function directly on files in a temporary BbsDir and compare the
 * resulting bytes. The Events tests go through EventRun: they change config or drop entries, run
 * the program over a caller log, and look at both the files written and the text left on the
 * console. Because later console lines can overwrite earlier ones, the screen checks show the
 * final state of a row, not each line that passed through it.
 */
#include "events/events.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"
#include "tests/support/messages.h"

namespace quorvane::test {
namespace {

// Each template goes into a target that does not exist yet, so the result is the copy alone. The
// file is written as t.ans and opened as T.ANS, which also needs a lookup that ignores case.
TEST(AppendTemplate, CopiesEveryLineWithCrLf) {
  // A CR ends a line and a lone LF does not, so "one\ntwo\n" is a single line and gains one CR LF
  // after its last LF. In the NUL case the explicit length 7 keeps both NULs in the input; the one
  // after the last CR LF is dropped but still starts a line, which comes out empty.
  static const struct {
    const char* name;
    std::string templ;
    std::string expected;
  } cases[] = {
      {"CR LF lines", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"last line without a line end", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"LF-only breaks stay in one line", "one\ntwo\n", "one\ntwo\n\r\n"},
      {"lone CR becomes CR LF", "one\rtwo\r", "one\r\ntwo\r\n"},
      {"NUL dropped", std::string("o\0ne\r\n\0", 7), "one\r\n\r\n"},
      {"Ctrl-Z ends the template",
       "one\r\ntwo\r\n\x1a"
       "three\r\n",
       "one\r\ntwo\r\n"},
      {"empty template", "", ""},
      {"4000-byte line", std::string(4000, '#') + "\r\n", std::string(4000, '#') + "\r\n"},
      {"ANSI art bytes unchanged", "\x1b[1;33m\xDB\xDB\r\n", "\x1b[1;33m\xDB\xDB\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Write("t.ans", c.templ);
    FileSystem fs(dir.root());
    AppendTemplate(fs, "T.ANS", "out", "out.ans");
    EXPECT_EQ(dir.Read("out.ans"), c.expected);
  }
}

// Writing starts at the first Ctrl-Z within the last 128 bytes of the target, or at its end when
// there is none. The last two cases fix the boundary: a Ctrl-Z followed by 127 bytes is the first
// byte of that window and counts, one followed by 128 bytes lies just outside and stays.
TEST(AppendTemplate, AppendRuleOnTheTarget) {
  static const struct {
    const char* name;
    std::string target;
    std::string expected;
  } cases[] = {
      {"appended at the end", "old\r\n", "old\r\nnew\r\n"},
      {"Ctrl-Z at the end is overwritten", "old\r\n\x1a", "old\r\nnew\r\n"},
      {"first Ctrl-Z of the last 128 bytes, the rest cut",
       "old\x1a"
       "abc\x1a"
       "defghijklmnop",
       "oldnew\r\n"},
      {"a Ctrl-Z before the last 128 bytes stays", "x\x1a" + std::string(128, 'y'),
       "x\x1a" + std::string(128, 'y') + "new\r\n"},
      {"a Ctrl-Z exactly 128 bytes from the end counts", "\x1a" + std::string(127, 'y'), "new\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Write("t.asc", "new\r\n");
    dir.Write("out.bbs", c.target);
    FileSystem fs(dir.root());
    AppendTemplate(fs, "t.asc", "out", "out.bbs");
    EXPECT_EQ(dir.Read("out.bbs"), c.expected);
  }
}

TEST(AppendTemplate, TemplateThatIsItsOwnTargetIsCopiedOnce) {
  // Longer than any write buffer, so appended bytes reach the file while it is read.
  const std::string art = std::string(70000, '#') + "\r\n" + std::string(70000, '=') + "\r\n";
  BbsDir dir;
  dir.Write("self.ans", art);
  FileSystem fs(dir.root());
  AppendTemplate(fs, "SELF.ANS", "self", "self.ans");
  // The art is two lines of 70002 bytes with their CR LF, so the file must grow from 140004 to
  // exactly 280008 bytes. Reading its own output would make it longer.
  EXPECT_EQ(dir.Read("self.ans"), art + art);
}

TEST(AppendTemplate, MissingTemplateLeavesTheTargetUncreated) {
  BbsDir dir;
  FileSystem fs(dir.root());
  try {
    AppendTemplate(fs, "none.ans", "out", "out.ans");
    FAIL() << "no failure";
  } catch (const RunFailure& f) {
    EXPECT_EQ(f.kind(), FailureKind::kMissingFile);
  }
  // The template has to be opened before the target; the other order would leave an empty out.ans
  // behind.
  EXPECT_FALSE(dir.Exists("out.ans"));
}

// A whole run of a caller with the fixture's entries.
struct EventRun {
  BbsDir dir;
  ConfigLines config;
  DropLines drop;
  // Setup writes the entries out, so a test must change config and drop before calling this.
  RunResult Run(const std::string& log) {
    dir.Setup(config, drop, log);
    return dir.Run();
  }
};

const std::string kWelcomeAnsi = "Done making the Ansi New User Welcome Screen for ";
const std::string kWelcomeAscii = "Done making the Ascii New User Welcome Screen for ";
const std::string kWelcomeRip = "Done making the Rip New User Welcome Screen for ";
const std::string kDropAnsi = "Done making the Ansi Dropped Carrier Screen for ";
const std::string kDropAscii = "Done making the Ascii Dropped Carrier Screen for ";
// "Making" has a capital M in this line only, and the comparison is exact.
const std::string kDropRip = "Done Making the Rip Dropped Carrier Screen for ";
// Padded to the 18 characters of the history's Name, which is why the checks below add 18 to the
// length of the text before it.
const std::string kName = "JOHN DOE          ";

TEST(Events, NewUserGetsWelcomeScreensNoticeAndConsoleLines) {
  EventRun e;
  RunResult r = e.Run(NewUserEntry("JOHN DOE", TestLogDate(), 14));
  EXPECT_EQ(e.dir.Read("SCREENS/12.ans"), "welcome ansi\r\n");
  EXPECT_EQ(e.dir.Read("SCREENS/12.bbs"), "welcome ascii\r\n");
  EXPECT_EQ(e.dir.Read("SCREENS/12.rip"), "welcome rip\r\n");
  EXPECT_EQ(r.TextAt(20, 2, kWelcomeAnsi.size() + 18), kWelcomeAnsi + kName);
  EXPECT_EQ(r.TextAt(21, 2, kWelcomeAscii.size() + 18), kWelcomeAscii + kName);
  EXPECT_EQ(r.ColourAt(21, 2), 11);
  // Row 22 ends with the new-users bulletin's done line written over the RIP line.
  const std::string done = "Done making Last Ten New Users Screen for Test BBS";
  EXPECT_EQ(r.TextAt(22, 2, done.size()), done);
  const std::string ans = e.dir.Read("SCREENS/SYSOP.ans");
  const std::string bbs = e.dir.Read("SCREENS/SYSOP.bbs");
  // The opening line is 19 bytes of escape sequences (5 + 5 + 4 + 5) plus CR LF, 21 in all.
  // Finding it at offset 0 shows that the notice is the first thing in the file.
  EXPECT_EQ(ans.substr(0, 21), Bytes("{ESC}[?7h{ESC}[40m{ESC}[2J{ESC}[40m\r\n"));
  EXPECT_NE(bbs.find("The Following User is a New User on  Test BBS\r\n"), std::string::npos);
  EXPECT_EQ(bbs.find("SECRET"), std::string::npos);
  EXPECT_EQ(ans.find("SECRET"), std::string::npos);
  // The password line itself must be there, but with the mask for its value.
  EXPECT_NE(bbs.find("User Password: ********\r\n"), std::string::npos);
}

TEST(Events, KnownCallerWhoDroppedCarrier) {
  EventRun e;
  RunResult r = e.Run(DropCarrierEntry("JOHN DOE", TestLogDate(), 13));
  EXPECT_EQ(e.dir.Read("SCREENS/12.ans"), "drop ansi\r\n");
  EXPECT_EQ(e.dir.Read("SCREENS/12.rip"), "drop rip\r\n");
  EXPECT_EQ(r.TextAt(22, 2, kDropRip.size() + 18), kDropRip + kName);
  // These two belong to new users, so a known caller's run must not create them.
  EXPECT_FALSE(e.dir.Exists("Quorvann.dat"));
  EXPECT_FALSE(e.dir.Exists("SCREENS/LASTNEW.ans"));
  EXPECT_NE(e.dir.Read("SCREENS/SYSOP.bbs").find("Has Dropped Carrier on Test BBS"),
            std::string::npos);
}

TEST(Events, NewUserWhoDroppedCarrierGetsBothInOrder) {
  EventRun e;
  const std::string log = "JOHN DOE logged on at " + TestLogDate() +
                          " 11:20 (node 1)\r\n"
                          "   Connected at 2400 bps\r\n"
                          "    NEW USER application completed\r\n"
                          "   Security level 10 assigned\r\n"
                          "Caller #  14 today\r\n"
                          "   LOSS OF CARRIER DETECTED!\r\n" +
                          std::string(40, '*') + "\r\n";
  // One log entry carries both events, so the same screen files and notify files are appended to
  // twice in one run, the welcome first.
  RunResult r = e.Run(log);
  EXPECT_EQ(e.dir.Read("SCREENS/12.ans"), "welcome ansi\r\ndrop ansi\r\n");
  EXPECT_EQ(e.dir.Read("SCREENS/12.bbs"), "welcome ascii\r\ndrop ascii\r\n");
  const std::string ans = e.dir.Read("SCREENS/SYSOP.ans");
  size_t new_user = ans.find("The Following User is a New User on");
  size_t dropped = ans.find("The Following User Has Dropped Carrier on");
  ASSERT_NE(new_user, std::string::npos);
  ASSERT_NE(dropped, std::string::npos);
  EXPECT_LT(new_user, dropped);
  // The dropped-carrier notice opens without clearing the screen.
  EXPECT_EQ(ans.find(Bytes("{ESC}[2J"), new_user), std::string::npos);
  // The CR LF in front shows that the dropped-carrier opening follows straight on the end of an
  // earlier line.
  EXPECT_NE(ans.find(Bytes("\r\n{ESC}[?7h{ESC}[255D{ESC}[40m\r\n")), std::string::npos);
  // Each welcome line is one character longer than the dropped-carrier line over it.
  EXPECT_EQ(r.TextAt(20, 2, kDropAnsi.size() + 19), kDropAnsi + kName + " ");
  EXPECT_EQ(r.TextAt(21, 2, kDropAscii.size() + 19), kDropAscii + kName + " ");
  // The welcome text before the name has 49 characters and the dropped-carrier text 48, so the
  // shorter line ends one column early. What remains there is the last padding space of the longer
  // line's name, not a letter.
  EXPECT_EQ(r.TextAt(20, 2 + static_cast<int>(kDropAnsi.size()) + 18, 1), " ");
  EXPECT_TRUE(e.dir.Exists("Quorvann.dat"));
}

TEST(Events, TemplateEntriesOfNoneSkipTheirRendering) {
  static const struct {
    const char* entry;
    bool skipped;
  } cases[] = {{"NONE", true}, {"none", true}, {"None", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EventRun e;
    // Entry 11 is the plain template of the welcome screens. Only its copy and its console line in
    // row 21 may go missing; the ANSI copy is still made.
    e.config[11] = c.entry;
    RunResult r = e.Run(NewUserEntry("JOHN DOE", TestLogDate(), 14));
    EXPECT_TRUE(e.dir.Exists("SCREENS/12.ans"));
    EXPECT_EQ(e.dir.Exists("SCREENS/12.bbs"), !c.skipped);
    EXPECT_EQ(r.TextAt(21, 2, 4), "    ");
  }
}

TEST(Events, EntriesThatAreNotNoneArePaths) {
  // Only the exact word NONE, in any case, switches a rendering off. With a trailing space, or
  // when empty, the entry is taken as a path and the run fails on it.
  static const struct {
    const char* entry;
    const char* message;
  } cases[] = {
      {"NONE ",
       "ERROR.....Path not found for New User Welcome Screens please make sure all paths "
       "are correct"},
      {"", kPathsOther.c_str()},
      {"NOWHERE\\x.asc", kPathsOther.c_str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.entry + "\"");
    EventRun e;
    e.config[11] = c.entry;
    // Taken before the run, so the check at the end shows that the failed run did not add a notice
    // file.
    const auto before_notices = e.dir.Exists("SCREENS/SYSOP.ans");
    RunResult r = e.Run(NewUserEntry("JOHN DOE", TestLogDate(), 14));
    const std::string message = c.message;
    // The message starts in column 2 and can be longer than the rest of the row, so column 1 is
    // dropped and the next row joined on before comparing.
    std::string shown = r.RowText(20).substr(1) + r.RowText(21);
    EXPECT_EQ(shown.substr(0, message.size()), message);
    EXPECT_EQ(r.ColourAt(20, 2), 20);
    // The ANSI copy before it was made; nothing after it.
    EXPECT_EQ(e.dir.Read("SCREENS/12.ans"), "welcome ansi\r\n");
    // The renderings are made in the order ANSI, plain, RIP, so a failure at the plain one also
    // keeps the RIP copy from being made.
    EXPECT_FALSE(e.dir.Exists("SCREENS/12.bbs"));
    EXPECT_FALSE(e.dir.Exists("SCREENS/12.rip"));
    EXPECT_EQ(e.dir.Exists("SCREENS/SYSOP.ans"), before_notices);
    EXPECT_FALSE(e.dir.Exists("Quorvann.dat"));
  }
}

TEST(Events, MissingScreenDirFailsAtTheFirstTarget) {
  for (bool all_none : {false, true}) {
    SCOPED_TRACE(all_none ? "all entries NONE" : "entries set");
    EventRun e;
    e.config[3] = "NOSUCH\\";
    e.config[6] = e.config[7] = e.config[8] = "NO";
    // With the three welcome templates off there is no template copy left to fail, yet the same
    // message must appear in the same row.
    if (all_none) e.config[10] = e.config[11] = e.config[12] = "NONE";
    RunResult r = e.Run(NewUserEntry("JOHN DOE", TestLogDate(), 14));
    EXPECT_EQ(r.TextAt(20, 2, kPathsOther.size()), kPathsOther);
    EXPECT_EQ(r.TextAt(21, 2, 4), "    ");
  }
}

TEST(Events, UserNumberMustBeAPlainFileName) {
  // The number is used as text: "007" keeps its zeros and gives 007.ans.
  static const struct {
    const char* number;
    bool fails;
  } cases[] = {{"12", false},  {"", true},     {".", true},   {"..", true},
               {"../x", true}, {"a\\b", true}, {"C:x", true}, {"007", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.number + "\"");
    EventRun e;
    e.drop[1] = c.number;
    RunResult r = e.Run(NewUserEntry("JOHN DOE", TestLogDate(), 14));
    if (c.fails) {
      EXPECT_EQ(r.TextAt(20, 2, kPathsOther.size()), kPathsOther);
      EXPECT_FALSE(e.dir.Exists("SCREENS/SYSOP.ans"));
      // SCREENS/ followed by ../x.ans would land here, outside the screen directory.
      EXPECT_FALSE(e.dir.Exists("x.ans"));
    } else {
      EXPECT_EQ(e.dir.Read("SCREENS/" + std::string(c.number) + ".ans"), "welcome ansi\r\n");
    }
  }
}

TEST(Events, UserNumberIsNotUsedWhenAllEntriesAreNone) {
  EventRun e;
  e.drop[1] = "../x";
  // Without a template to copy, the number never has to name a file and is not checked. The notice
  // only prints it, so the run succeeds and shows it as it stands.
  e.config[13] = e.config[14] = e.config[15] = "none";
  RunResult r = e.Run(DropCarrierEntry("JOHN DOE", TestLogDate(), 13));
  EXPECT_NE(e.dir.Read("SCREENS/SYSOP.bbs").find("User Number:  ../x\r\n"), std::string::npos);
}

TEST(Events, TwoRunsAppendTwice) {
  EventRun e;
  e.Run(NewUserEntry("JOHN DOE", TestLogDate(), 14));
  const std::string once_ans = e.dir.Read("SCREENS/SYSOP.ans");
  const std::string once_bbs = e.dir.Read("SCREENS/SYSOP.bbs");
  e.dir.Append("LOGS/callers.log", NewUserEntry("JOHN DOE", TestLogDate(), 15));
  e.dir.Run();
  EXPECT_EQ(e.dir.Read("SCREENS/12.ans"), "welcome ansi\r\nwelcome ansi\r\n");
  // Both notices carry a date and a time, so this equality holds only while the two runs show the
  // same clock reading.
  EXPECT_EQ(e.dir.Read("SCREENS/SYSOP.ans"), once_ans + once_ans);
  EXPECT_EQ(e.dir.Read("SCREENS/SYSOP.bbs"), once_bbs + once_bbs);
}

}  // namespace
}  // namespace quorvane::test
