/*
 * Feeds the path judgements and the file-form functions with facts and byte strings made up in
 * memory, and compares the verdicts with the words the listing shows. Three of the four tests are
 * tables: a row holds the facts and the expected result, one loop runs the rows, and SCOPED_TRACE
 * puts the row's name into a failure. Texts are compared letter for letter, for written files from
 * the start of the problem line, so rewording a judgement means changing it here too.
 */
#include "check/check_paths.h"

#include <gtest/gtest.h>

#include "check/check_file_form.h"

namespace quorvane {
namespace {

// The size is fixed at 12, which is where "there, 12 bytes" in the tables comes from. The defaults
// describe a file that can be written in a folder that can be written, so a row spells out only
// what departs from that.
PathFacts Facts(PathFacts::Kind kind, std::string host, bool writable = true,
                bool directory_writable = true, std::string detail = "") {
  PathFacts f;
  f.kind = kind;
  f.host_path = std::move(host);
  f.writable = writable;
  f.directory_writable = directory_writable;
  f.detail = std::move(detail);
  f.size = 12;
  return f;
}

using Kind = PathFacts::Kind;

TEST(CheckPaths, AFileARunReads) {
  // The three texts differ so that a row shows which one was used: the first names the file in the
  // problem lines, the second ends the line of the missing file, the third that of the missing
  // folder.
  const InputMends mends{"the drop file Tribbs.sys", "have the BBS write it", "run it there"};
  static const struct {
    const char* name;
    PathFacts facts;
    std::optional<std::string> open_failure;
    bool ok;
    std::string state;
    std::string problem;  // empty: none
  } cases[] = {
      {"there", Facts(Kind::kRegular, "/b/Tribbs.sys"), std::nullopt, true, "there, 12 bytes", ""},
      {"missing", Facts(Kind::kMissing, "/b/Tribbs.sys"), std::nullopt, false, "not there",
       "the drop file Tribbs.sys is not there (looked for /b/Tribbs.sys); have the BBS write it"},
      {"no folder", Facts(Kind::kNoFolder, "/b"), std::nullopt, false,
       "the folder /b/ does not exist",
       "the drop file Tribbs.sys X:Tribbs.sys: the folder /b does not exist; run it there"},
      {"a FIFO", Facts(Kind::kOther, "/b/Tribbs.sys", true, true, "a FIFO"), std::nullopt, false,
       "a FIFO, not a file",
       "the drop file Tribbs.sys /b/Tribbs.sys is a FIFO, not a regular file: a run would stop "
       "there; put the file itself in its place"},
      {"no read permission", Facts(Kind::kRegular, "/b/Tribbs.sys"),
       std::string("cannot open /b/Tribbs.sys: Permission denied"), false, "cannot be read",
       "the drop file Tribbs.sys /b/Tribbs.sys cannot be read (cannot open /b/Tribbs.sys: "
       "Permission denied): give the BBS's user read permission"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileCheck check =
        JudgeInput("X:Tribbs.sys", InputFacts{c.facts, c.open_failure, ""}, mends, "");
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.state, c.state);
    // No problem is compared as an empty string, so the row "there" also checks that nothing is
    // reported.
    EXPECT_EQ(check.problem ? check.problem->text : "", c.problem);
  }
}

TEST(CheckPaths, AFileARunWrites) {
  static const struct {
    const char* name;
    PathFacts facts;
    // Decides between rows with equal facts: a writable file in a folder without write fails when
    // this is true and passes when it is false.
    bool always_creates;
    bool ok;
    std::string state;
    std::string problem_start;  // empty: none
  } cases[] = {
      {"there", Facts(Kind::kRegular, "/s/A.ans"), true, true, "there, 12 bytes", ""},
      {"missing", Facts(Kind::kMissing, "/s/A.ans"), false, true,
       "not there yet, a run for a new user creates it", ""},
      {"read-only", Facts(Kind::kRegular, "/s/A.ans", false), false, false, "read-only",
       "/s/A.ans is read-only: a run would stop when it writes it"},
      // A replacement makes a new file beside the old one; an append to a file that is there
      // needs no new entry in the folder.
      {"replaced in a folder without write", Facts(Kind::kRegular, "/s/A.ans", true, false), true,
       false, "its folder is not writable", "folder /s/ is not writable: a run cannot create"},
      {"appended in a folder without write", Facts(Kind::kRegular, "/s/A.ans", true, false), false,
       true, "there, 12 bytes", ""},
      {"created in a folder without write", Facts(Kind::kMissing, "/s/A.ans", true, false), false,
       false, "its folder is not writable", "folder /s/ is not writable"},
      {"a folder in its place", Facts(Kind::kOther, "/s/A.ans", true, true, "a directory"), true,
       false, "a directory, not a file", "/s/A.ans is a directory, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FileCheck check = JudgeOutput("S\\A.ans", c.facts, c.always_creates, "line 3 (ScreenDir)",
                                        "", "a run for a new user");
    EXPECT_EQ(check.ok, c.ok);
    EXPECT_EQ(check.state, c.state);
    const std::string problem = check.problem ? check.problem->text : "";
    // substr cuts at the end of a shorter text, so a problem that is too short fails here instead
    // of throwing. An empty start matches any text, which is why the next check is needed: it
    // catches a problem where none is expected.
    EXPECT_EQ(problem.substr(0, c.problem_start.size()), c.problem_start) << problem;
    EXPECT_EQ(problem.empty(), c.problem_start.empty()) << problem;
  }
}

TEST(CheckPaths, AMissingFolderGathersThePathsThatLeadThroughIt) {
  const FileCheck written = JudgeOutput("S\\A.ans", Facts(Kind::kNoFolder, "/s"), true, "", "");
  // ASSERT rather than EXPECT, because the lines below dereference the optional.
  ASSERT_TRUE(written.problem);
  EXPECT_TRUE(written.problem->gathers);
  EXPECT_EQ(written.problem->key, "/s");
  const FolderCheck folder = JudgeFolder(ConfigLineAt(3), "S\\", Facts(Kind::kNoFolder, "/s"), true,
                                         " (drive C: is / because QUORVANE_DRIVE_C is not set)");
  ASSERT_TRUE(folder.problem);
  // The file and the folder line must give the same key, the missing folder as found, or the one
  // finding could not gather the other.
  EXPECT_EQ(folder.problem->key, written.problem->key);
  EXPECT_EQ(folder.problem->text,
            "line 3 (ScreenDir) \"S\\\": the folder /s/ does not exist (drive C: is / because "
            "QUORVANE_DRIVE_C is not set); create it or correct line 3");
}

TEST(CheckFileForm, MarksAndLineEnds) {
  static const struct {
    const char* name;
    std::string head;
    std::optional<std::string> mark;
    // In the UTF-16 row the bytes are FF FE 6F 00 0D 00 0A 00: a zero stands between CR and LF, so
    // the LF counts as one without CR. Rows with zero bytes pass their length, since a plain
    // literal would end at the first zero.
    bool lf_without_cr;
  } cases[] = {
      {"CR LF", "one\r\ntwo\r\n", std::nullopt, false},
      {"LF only", "one\ntwo\n", std::nullopt, true},
      {"one LF among CR LF", "one\r\ntwo\nthree\r\n", std::nullopt, true},
      {"LF at the very start", "\none\r\n", std::nullopt, true},
      {"LF after a Ctrl-Z is not read", "one\r\n\x1a\n\n", std::nullopt, false},
      {"UTF-8 mark", "\xEF\xBB\xBFone\r\n", std::string("a UTF-8 byte-order mark (EF BB BF)"),
       false},
      {"UTF-16 mark", std::string("\xFF\xFEo\0\r\0\n\0", 8),
       std::string("a UTF-16 byte-order mark (FF FE)"), true},
      {"CP437 art is no mark", "\xDB\xDB\xB0\r\n", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mark = LeadingMark(c.head);
    EXPECT_EQ(mark ? std::optional<std::string>(mark->name) : std::nullopt, c.mark);
    EXPECT_EQ(HasLfWithoutCr(c.head), c.lf_without_cr);
  }
  EXPECT_EQ(LeadingMark("\xEF\xBB\xBF")->kind, MarkKind::kUtf8);
  // FF FE 00 00 begins with the two bytes of the UTF-16 mark, so the longer mark has to win.
  EXPECT_EQ(LeadingMark(std::string("\xFF\xFE\0\0", 4))->kind, MarkKind::kUtf32);
  // A file of 16 bits a character is told by its mark alone; one with a UTF-8 mark by its
  // line ends too.
  ASSERT_EQ(FormProblems("T.TXT", "T", "\xEF\xBB\xBFo\n", "so").size(), 2u);
  // The LF here follows a zero byte, so a check of line ends would report it as well; the size of
  // 1 proves that it is left out.
  const auto wide = FormProblems("T.TXT", "T", std::string("\xFF\xFEo\0\n\0", 6), "so");
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].text,
            "T.TXT starts with a UTF-16 byte-order mark (FF FE), so: save it "
            "without the byte-order mark");
}

}  // namespace
}  // namespace quorvane
