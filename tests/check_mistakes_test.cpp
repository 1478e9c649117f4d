// The setup check of the built program on the copies of a BBS that sysops get wrong most:
// each gives one clear line (a problem with its mend, or a note), and the check changes
// nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/bbs_dir.h"
#include "tests/support/program.h"

namespace quorvane::test {
namespace {

// The lines of `text` that begin with `kind` ("problem: ", "warning: ", "note: "), without it.
std::vector<std::string> LinesOf(const std::string& text, const std::string& kind) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 can match only at the start of the line, so a kind named further along
    // does not count.
    if (line.rfind(kind, 0) == 0) found.push_back(line.substr(kind.size()));
  }
  return found;
}

// Drops every CR, not just those before an LF, which turns the helpers' CR LF texts into LF-only
// ones.
std::string WithLf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// One broken setup and the single line the check must print for it. `line` may hold {root} and
// {time}, which are known only once the folder exists and the check has run.
struct Mistake {
  const char* name;
  std::function<void(const BbsDir&)> make;
  std::string kind;  // the one line's kind
  std::string line;  // the line, {root} standing for the BBS's folder
  // The check's exit status: 1 for a problem, 0 for a warning or note.
  int status;
};

// The lambdas that need `known` or `today` capture them by value, since they run after this
// function has returned and its locals are gone.
std::vector<Mistake> Mistakes() {
  const std::string today = LogDate();
  const std::string known = KnownCallerEntry("JOHN DOE", today, 3);
  return {
      {"Quorvane.cfg saved with LF line ends",
       [](const BbsDir& d) { d.Write("Quorvane.cfg", WithLf(ConfigLines{}.Text())); }, "problem: ",
       "Quorvane.cfg has LF line ends without CR: save it with CR LF (DOS) line ends, for "
       "instance with unix2dos",
       1},
      {"Tribbs.sys saved with LF line ends",
       [](const BbsDir& d) { d.Write("Tribbs.sys", WithLf(DropLines{}.Text())); }, "problem: ",
       "Tribbs.sys has LF line ends without CR: save it with CR LF (DOS) line ends, for instance "
       "with unix2dos",
       1},
      {"callers.log with LF line ends",
       [known](const BbsDir& d) { d.Write("LOGS/callers.log", WithLf(known)); }, "problem: ",
       "the BBS's log {root}/LOGS/callers.log has LF line ends without CR: save it with CR LF "
       "(DOS) line ends, for instance with unix2dos",
       1},
      {"a template with LF line ends",
       [](const BbsDir& d) { d.Write("TEMPLATE/WELCOME.ANS", "Welcome\nto the board\n"); },
       "problem: ",
       "the template of line 10 (WelcomeAnsiTemplate), {root}/TEMPLATE/WELCOME.ANS, has LF line "
       "ends without CR: save it with CR LF (DOS) line ends, for instance with unix2dos",
       1},
      {"a UTF-8 byte-order mark in front of Quorvane.cfg",
       [](const BbsDir& d) { d.Write("Quorvane.cfg", "\xEF\xBB\xBF" + ConfigLines{}.Text()); },
       "problem: ",
       "Quorvane.cfg starts with a UTF-8 byte-order mark (EF BB BF), which would show in every "
       "bulletin: save it without the byte-order mark",
       1},
      {"a line deleted in the middle of Quorvane.cfg",
       [](const BbsDir& d) {
         ConfigLines config;
         std::string text;
         for (int line = 1; line <= 21; ++line) {
           if (line != 13) text += config[line] + "\r\n";
         }
         d.Write("Quorvane.cfg", text);
       },
       "problem: ",
       "Quorvane.cfg has 20 lines, a run needs 21: line 13 (DropAnsiTemplate) seems to be "
       "missing: every value from line 13 on stands one line too early (line 13 "
       "(DropAnsiTemplate) holds \"TEMPLATE\\DROP.ASC\", which belongs on line 14 "
       "(DropAsciiTemplate); line 14 (DropAsciiTemplate) holds \"TEMPLATE\\DROP.RIP\", which "
       "belongs on line 15 (DropRipTemplate)); insert line 13 again",
       1},
      {"the last line of Quorvane.cfg left out",
       [](const BbsDir& d) {
         const std::string text = ConfigLines{}.Text();
         d.Write("Quorvane.cfg", text.substr(0, text.size() - 5));
       },
       "problem: ", "Quorvane.cfg has 20 lines, a run needs 21: add line 21 (LtnuRipFlag)", 1},
      {"the drop file's call already recorded",
       // The run after the call: its drop file stays in place until the next call.
       [](const BbsDir& d) { RunProgram(QUORVANE_BINARY, d.root()); }, "note: ",
       "the newest record of Quorvane.dat is this call already (JOHN DOE, " + today.substr(0, 5) +
           ", logged off at {time}): a run now records this call a second time; that is as it "
           "should be only when no call has ended since, for the BBS leaves the last call's "
           "drop file in place",
       0},
      {"the log holds the caller on another day only",
       [](const BbsDir& d) {
         // These two entries replace the one Setup wrote for today, so the caller is still found,
         // but not on the current date.
         d.Write("LOGS/callers.log", KnownCallerEntry("JOHN DOE", "01/02/25", 3) +
                                         KnownCallerEntry("JOHN DOE", "01/03/25", 1));
       },
       "note: ",
       "the BBS's log holds log-ons of JOHN DOE only on other days (01/02/25, 01/03/25), none on " +
           today +
           ": if this call ended today, the clock of this machine or the BBS's date is wrong; "
           "else the drop file is still that of an older call",
       0},
      {"the log holds the caller in another letter case",
       [today](const BbsDir& d) {
         d.Write("LOGS/callers.log", KnownCallerEntry("John Doe", today, 3));
       },
       "warning: ",
       "the BBS's log holds log-ons of \"John Doe\", the drop file's \"JOHN DOE\" in another "
       "letter case: a run takes only the name exactly as the drop file gives it (or the alias "
       "\"JD\") and so finds no call; have the BBS write the name alike in both",
       0},
  };
}

// Each case gets a fresh folder, so no mistake carries into the next. EXPECT failures let the loop
// go on, while a failed ASSERT leaves the test and the cases after it do not run.
TEST(CheckMistakes, EachGivesOneClearLineAndChangesNothing) {
  for (const Mistake& m : Mistakes()) {
    SCOPED_TRACE(m.name);
    BbsDir dir;
    dir.Setup(ConfigLines{}, DropLines{}, KnownCallerEntry("JOHN DOE", LogDate(), 3));
    m.make(dir);
    // Taken after make, because make itself changes files, in one case by a whole run of the
    // program; only what the check does afterwards may show up as a difference.
    const auto before = dir.Snapshot();
    const ProgramOutput out = RunProgram(QUORVANE_BINARY, dir.root(), {"--check"});
    EXPECT_TRUE(out.end.ExitedWith(m.status)) << out.end << "\n" << out.text;
    std::string expected = m.line;
    // Host paths are shown with "/" between their names, on Windows too.
    std::string root = dir.root();
    std::replace(root.begin(), root.end(), '\\', '/');
    if (size_t at = expected.find("{root}"); at != std::string::npos) expected.replace(at, 6, root);
    const std::vector<std::string> lines = LinesOf(out.text, m.kind);
    // Two lines would mean the check reports more than the one mistake; with none, lines[0] below
    // would not exist.
    ASSERT_EQ(lines.size(), 1u) << out.text;
    if (size_t at = expected.find("{time}"); at != std::string::npos) {
      // The run above logged the call off at the clock's minute, which the line names.
      const size_t time = lines[0].find("logged off at ");
      ASSERT_NE(time, std::string::npos) << lines[0];
      // "logged off at " has 14 characters and the time after it 5. The value comes from the
      // output itself, so this case checks where the time stands in the line and not what it is.
      expected.replace(at, 6, lines[0].substr(time + 14, 5));
    }
    EXPECT_EQ(lines[0], expected) << out.text;
    // `lines` holds only the kind asked for, so a problem printed beside a warning or note has to
    // be looked for separately.
    if (m.kind != "problem: ") {
      EXPECT_TRUE(LinesOf(out.text, "problem: ").empty()) << out.text;
    }
    EXPECT_EQ(dir.Snapshot(), before);
  }
}

}  // namespace
}  // namespace quorvane::test
