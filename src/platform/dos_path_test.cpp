/*
 * Checks both parsers with tables of texts, each compared with a one-line description of the
 * outcome. Describe runs the parser it is given and turns the resulting DosPath, or the failure,
 * into a string, so good and bad texts share one table and one comparison. The first table goes
 * through ParseDosPath, the second through ParseDosFolder. Some texts stand in both to show where
 * the two differ: "SCREENS\" is bad as a file but "wd SCREENS|" as a folder.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace quorvane {
namespace {

using namespace std::string_view_literals;

// A parsed path in one line: its start ("wd", "root", "C:", "\\server\share") and its
// components, each followed by "|"; or "bad" for a bad name.
std::string Describe(std::string_view text, UncShares unc,
                     DosPath (*parse)(std::string_view, UncShares) = ParseDosPath) {
  DosPath path;
  try {
    path = parse(text, unc);
  } catch (const RunFailure& failure) {
    // A failure of another kind gives a text that no table expects, so the case fails and its
    // message tells why.
    return failure.kind() == FailureKind::kOther ? "bad" : "bad, but not kOther";
  }
  std::string out;
  switch (path.start) {
    case DosPath::Start::kWorkingDir:
      out = "wd";
      break;
    case DosPath::Start::kRoot:
      out = "root";
      break;
    case DosPath::Start::kDrive:
      // The letter is made a string first: a char plus ":" would be pointer arithmetic, not
      // joining.
      out = std::string(1, path.drive) + ":";
      break;
    case DosPath::Start::kUncShare:
      // Written with backslashes whichever separator the text used, so "//server/share/x.log" is
      // expected as "\\server\share x.log|".
      out = "\\\\" + path.server + "\\" + path.share;
      break;
  }
  // The space comes even when no component follows, which is why a bare start is expected as "root
  // " or "C: ".
  out += " ";
  // The bar after each component shows where it ends, and an empty one that slipped through would
  // show as "||".
  for (const std::string& component : path.components) out += component + "|";
  return out;
}

// Each case passes its own UncShares, so the share rules are tested whatever system runs this.
// With shares, "\\\share\x" is bad because the third separator ends an empty server name; without
// them, "\\server\share\x" is just a path from the root.
TEST(DosPath, TakesPathsApart) {
  static const struct {
    const char* name;
    // A view made with the sv suffix keeps its length, so "a\0b" arrives as three bytes; a plain C
    // string would end at the NUL and test "a" instead.
    std::string_view text;
    UncShares unc;
    const char* expected;
  } cases[] = {
      {"one name", "Quorvane.dat"sv, UncShares::kNo, "wd Quorvane.dat|"},
      {"backslashes", "SCREENS\\LASTTEN.ANS"sv, UncShares::kNo, "wd SCREENS|LASTTEN.ANS|"},
      {"forward slashes", "screens/lastten.ans"sv, UncShares::kNo, "wd screens|lastten.ans|"},
      {"both separators", "a\\b/c"sv, UncShares::kNo, "wd a|b|c|"},
      {"letter case kept", "MiXeD\\File.Ext"sv, UncShares::kNo, "wd MiXeD|File.Ext|"},
      {"drive without separator", "C:DATA\\CALLERS.LOG"sv, UncShares::kNo, "C: DATA|CALLERS.LOG|"},
      {"drive with separator", "C:\\DATA\\CALLERS.LOG"sv, UncShares::kNo, "C: DATA|CALLERS.LOG|"},
      {"lower-case drive letter", "d:/x.txt"sv, UncShares::kNo, "D: x.txt|"},
      {"drive and a bare name", "e:x.txt"sv, UncShares::kNo, "E: x.txt|"},
      {"digit before a colon is a name", "1:x.txt"sv, UncShares::kNo, "wd 1:x.txt|"},
      {"colon later in the name", "ab:c"sv, UncShares::kNo, "wd ab:c|"},
      {"leading backslash", "\\srv\\bbs\\x.ans"sv, UncShares::kNo, "root srv|bbs|x.ans|"},
      {"leading slash (a host path)", "/srv/bbs/x.ans"sv, UncShares::kNo, "root srv|bbs|x.ans|"},
      {"empty components skipped", "a\\\\b//\\c"sv, UncShares::kNo, "wd a|b|c|"},
      {"empty components after a drive", "C:\\\\\\a"sv, UncShares::kNo, "C: a|"},
      {"dot and dot-dot kept", ".\\a\\..\\b\\.\\c"sv, UncShares::kNo, "wd .|a|..|b|.|c|"},
      {"dot-dot first", "..\\up.txt"sv, UncShares::kNo, "wd ..|up.txt|"},
      {"dots inside a name", "...x..\\a.b.c"sv, UncShares::kNo, "wd ...x..|a.b.c|"},
      {"bytes above 0x7F", "\x8E\xC8.ans"sv, UncShares::kNo, "wd \x8E\xC8.ans|"},
      {"two separators without shares", "\\\\server\\share\\x"sv, UncShares::kNo,
       "root server|share|x|"},
      {"UNC share", "\\\\server\\share\\dir\\x.log"sv, UncShares::kYes,
       "\\\\server\\share dir|x.log|"},
      {"UNC share, forward slashes", "//server/share/x.log"sv, UncShares::kYes,
       "\\\\server\\share x.log|"},
      {"one separator with shares is the root", "\\x.log"sv, UncShares::kYes, "root x.log|"},
      {"drive with shares", "C:x.log"sv, UncShares::kYes, "C: x.log|"},

      {"empty", ""sv, UncShares::kNo, "bad"},
      {"NUL byte", "a\0b"sv, UncShares::kNo, "bad"},
      {"NUL byte at the end", "ab\0"sv, UncShares::kNo, "bad"},
      {"ends in a backslash", "SCREENS\\"sv, UncShares::kNo, "bad"},
      {"ends in a slash", "screens/x/"sv, UncShares::kNo, "bad"},
      {"separator alone", "\\"sv, UncShares::kNo, "bad"},
      {"drive alone", "C:"sv, UncShares::kNo, "bad"},
      {"drive and separator", "C:\\"sv, UncShares::kNo, "bad"},
      {"dot as the file", "screens\\."sv, UncShares::kNo, "bad"},
      {"dot-dot as the file", "screens\\.."sv, UncShares::kNo, "bad"},
      {"dot alone", "."sv, UncShares::kNo, "bad"},
      {"drive and dot-dot", "C:.."sv, UncShares::kNo, "bad"},
      {"UNC share without a file", "\\\\server\\share"sv, UncShares::kYes, "bad"},
      {"UNC server alone", "\\\\server"sv, UncShares::kYes, "bad"},
      {"UNC without a server", "\\\\\\share\\x"sv, UncShares::kYes, "bad"},
  };
  for (const auto& c : cases) {
    // EXPECT lets the loop go on after a mismatch, and the case's name tells which row failed.
    EXPECT_EQ(Describe(c.text, c.unc), c.expected) << c.name;
  }
}

// The same parse without the file checks: "a\.\.." keeps its last "..", and a bare start has no
// components. The last two rows are the failures that remain, a NUL byte and an incomplete share.
TEST(DosPath, TakesFoldersApart) {
  static const struct {
    const char* name;
    std::string_view text;
    UncShares unc;
    const char* expected;
  } cases[] = {
      {"empty: the working directory", ""sv, UncShares::kNo, "wd "},
      {"trailing backslash", "SCREENS\\"sv, UncShares::kNo, "wd SCREENS|"},
      {"no trailing separator", "a\\b"sv, UncShares::kNo, "wd a|b|"},
      {"drive alone", "c:"sv, UncShares::kNo, "C: "},
      {"drive and separator", "C:\\"sv, UncShares::kNo, "C: "},
      {"drive and folders", "C:\\BBS\\SCREENS\\"sv, UncShares::kNo, "C: BBS|SCREENS|"},
      {"separator alone", "/"sv, UncShares::kNo, "root "},
      {"dot and dot-dot last", "a\\.\\.."sv, UncShares::kNo, "wd a|.|..|"},
      {"UNC share alone", "\\\\server\\share"sv, UncShares::kYes, "\\\\server\\share "},
      {"two separators without shares", "\\\\"sv, UncShares::kNo, "root "},
      {"NUL byte", "a\0\\"sv, UncShares::kNo, "bad"},
      {"UNC without a share", "\\\\server\\"sv, UncShares::kYes, "bad"},
  };
  for (const auto& c : cases) {
    // The third argument replaces the default parser; without it these rows would test
    // ParseDosPath.
    EXPECT_EQ(Describe(c.text, c.unc, ParseDosFolder), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quorvane
