// quorvane-preview over the example BBS after its example day has been played, and on
// files named on its command line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "notice_split.h"
#include "platform/ascii.h"
#include "png_file.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"
#include "tests/support/host.h"

namespace quorvane::preview {
namespace {

namespace fs = std::filesystem;
using test::BbsDir;
using test::Bytes;

const fs::path kExample = fs::path(QUORVANE_SOURCE_DIR) / "examples" / "bbs";

struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
};

Outcome Preview(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status = RunPreview(arguments, {out, err, false});
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The example BBS after its day: every call's log entry and drop file, then a run, as
// examples/demo.sh plays it (the calls are dated 22 December 2026, the tests' day).
class ExampleDayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    day_ = new BbsDir;
    for (const auto& entry : fs::directory_iterator(kExample)) {
      if (entry.path().filename() == "calls") continue;
      fs::copy(entry.path(), day_->Path(entry.path().filename().string()),
               fs::copy_options::recursive);
    }
    std::vector<fs::path> calls;
    for (const auto& entry : fs::directory_iterator(kExample / "calls")) {
      calls.push_back(entry.path());
    }
    std::sort(calls.begin(), calls.end());
    for (const fs::path& call : calls) {
      day_->Append("LOGS/callers.log", ReadAll(call / "entry.log"));
      day_->Write("Tribbs.sys", ReadAll(call / "Tribbs.sys"));
      day_->Run();
    }
    out_ = day_->Path("preview");
    first_ = new Outcome(Preview({day_->root()}));
  }
  static void TearDownTestSuite() {
    delete first_;
    delete day_;
  }

  static BbsDir* day_;
  static std::string out_;
  static Outcome* first_;
};

BbsDir* ExampleDayTest::day_ = nullptr;
std::string ExampleDayTest::out_;
Outcome* ExampleDayTest::first_ = nullptr;

// The pictures the day's screens give, in gallery order, with their size in pixels where
// the screen's text fixes it (0: only its width is fixed, by its 80 columns). A text row
// is 16 pixels; a picture ends with the last row that has a character on it.
struct Expected {
  std::string picture;
  int height;
};

std::vector<Expected> ExpectedPictures() {
  std::vector<Expected> expected = {
      // 23 lines; the last characters are the rule of line 20 on screen row 20.
      {"LASTTEN.ans.png", 20 * 16},
      // 19 lines of text.
      {"LASTTEN.bbs.png", 19 * 16},
      // The 640x350 EGA screen.
      {"LASTTEN.rip.png", 350},
      // 20 lines; the last characters are the rule of line 18 on screen row 18.
      {"LASTNEW.ans.png", 18 * 16},
      // 17 lines of text.
      {"LASTNEW.bbs.png", 17 * 16},
      {"LASTNEW.rip.png", 350},
  };
  // Six notices in each file: new users 212, 213, 214 and 215, dropped carriers 37 and 213.
  // An ANSI notice's opening line leaves screen row 1 empty and "@MORE@" stands on row 19;
  // a plain notice is 18 lines.
  for (int n = 6; n >= 1; --n)
    expected.push_back({"SYSOPNTE.ans.notice-" + std::to_string(n) + ".png", 19 * 16});
  for (int n = 6; n >= 1; --n)
    expected.push_back({"SYSOPNTE.bbs.notice-" + std::to_string(n) + ".png", 18 * 16});
  for (const char* user : {"37", "212", "213", "214", "215"}) {
    expected.push_back({std::string(user) + ".ans.png", 0});
    expected.push_back({std::string(user) + ".bbs.png", 0});
    expected.push_back({std::string(user) + ".rip.png", 350});
  }
  // The six templates in their lines' order, then the other screens of their folder by
  // their path in it.
  for (const char* name : {"Welcome.ans", "Welcome.asc", "Welcome.rip", "DropCarr.ans",
                           "DropCarr.asc", "DropCarr.rip"}) {
    expected.push_back({std::string(name) + ".png", std::string(name).ends_with(".rip") ? 350 : 0});
  }
  std::vector<fs::path> others;
  for (const auto& entry : fs::recursive_directory_iterator(kExample / "TEMPLATE")) {
    const std::string lower = LowerCase(entry.path().filename().string());
    bool screen = lower.ends_with(".ans") || lower.ends_with(".bbs") || lower.ends_with(".rip");
    bool configured = lower == "welcome.ans" || lower == "welcome.rip" || lower == "dropcarr.ans" ||
                      lower == "dropcarr.rip";
    if (entry.is_regular_file() && screen &&
        !(configured && entry.path().parent_path() == kExample / "TEMPLATE")) {
      others.push_back(fs::relative(entry.path(), kExample / "TEMPLATE"));
    }
  }
  std::sort(others.begin(), others.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() < b.string(); });
  for (const fs::path& other : others) {
    expected.push_back({other.filename().string() + ".png", other.extension() == ".rip" ? 350 : 0});
  }
  return expected;
}

TEST_F(ExampleDayTest, EveryScreenOfTheDayIsAPictureOfItsSizeAndNotBlank) {
  EXPECT_EQ(first_->status, 0) << first_->err;
  EXPECT_EQ(first_->out, "Gallery: " + (fs::path(out_) / "index.html").string() + " (" +
                             std::to_string(ExpectedPictures().size()) + " pictures)\n");
  for (const Expected& expected : ExpectedPictures()) {
    SCOPED_TRACE(expected.picture);
    fs::path path = fs::path(out_) / expected.picture;
    ASSERT_TRUE(fs::exists(path));
    const RgbPicture picture = DecodePng(ReadAll(path));
    EXPECT_EQ(picture.width, 640);
    if (expected.height != 0) {
      EXPECT_EQ(picture.height, expected.height);
    }
    EXPECT_GT(picture.height, 0);
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.height && colours.size() < 2; ++y) {
      for (int x = 0; x < picture.width; ++x) colours.insert(picture.At(x, y));
    }
    EXPECT_GE(colours.size(), 2u) << "blank";
  }
}

TEST_F(ExampleDayTest, TheGalleryShowsThePicturesInOrderAndEveryLinkResolves) {
  std::string page = ReadAll(fs::path(out_) / "index.html");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Every link and picture is a relative path to a file beside the page (or an anchor).
  std::regex link("(?:href|src)=\"([^\"]*)\"");
  std::set<std::string> linked;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), link); it != std::sregex_iterator();
       ++it) {
    std::string target = (*it)[1];
    if (target.starts_with("#")) {
      EXPECT_NE(page.find("id=\"" + target.substr(1) + "\""), std::string::npos) << target;
      continue;
    }
    EXPECT_EQ(target.find(':'), std::string::npos) << target;
    EXPECT_FALSE(target.starts_with("/")) << target;
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
      if (target[i] == '%' && i + 2 < target.size()) {
        decoded += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += target[i];
      }
    }
    EXPECT_TRUE(fs::is_regular_file(fs::path(out_) / decoded)) << target;
    linked.insert(fs::path(decoded).filename().string());
  }
  // Every picture made is on the page, in the order a sysop thinks of them.
  for (const auto& entry : fs::directory_iterator(out_)) {
    if (entry.path().extension() == ".png") {
      EXPECT_EQ(linked.count(entry.path().filename().string()), 1u) << entry.path();
    }
  }
  size_t last = 0;
  for (const Expected& expected : ExpectedPictures()) {
    size_t at = page.find("src=\"./" + expected.picture + "\"");
    ASSERT_NE(at, std::string::npos) << expected.picture;
    EXPECT_GT(at, last) << expected.picture << " out of order";
    last = at;
  }
  // Each picture with its file's name and size.
  size_t bytes = fs::file_size(day_->Path("SCREENS/LASTTEN.ans"));
  size_t figure = page.find("src=\"./LASTTEN.ans.png\"");
  size_t caption_end = page.find("</figure>", figure);
  std::string caption = page.substr(figure, caption_end - figure);
  EXPECT_NE(caption.find("SCREENS\\LASTTEN.ans"), std::string::npos) << caption;
  EXPECT_NE(caption.find(std::to_string(bytes) + " bytes"), std::string::npos) << caption;
  EXPECT_TRUE(std::regex_search(caption, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
      << caption;
}

TEST_F(ExampleDayTest, TheNoticeFilesSplitIntoTheDaysSixNoticesEachWhole) {
  std::string ansi = day_->Read("SCREENS/SYSOPNTE.ans");
  std::vector<NoticeSpan> notices = SplitNotices(ansi);
  ASSERT_EQ(notices.size(), 6u);
  EXPECT_EQ(notices.back().end, ansi.size());
  for (const NoticeSpan& notice : notices) {
    std::string text = ansi.substr(notice.begin, notice.end - notice.begin);
    // Both ANSI notices open with line wrap on and close with the attribute reset.
    EXPECT_TRUE(text.starts_with(Bytes("{ESC}[?7h"))) << text;
    EXPECT_TRUE(text.ends_with(Bytes("{ESC}[1;37m@MORE@{0D}{0A}{ESC}[0m{ESC}[255D{0D}{0A}")));
  }
  std::string plain = day_->Read("SCREENS/SYSOPNTE.bbs");
  notices = SplitNotices(plain);
  ASSERT_EQ(notices.size(), 6u);
  for (const NoticeSpan& notice : notices) {
    std::string text = plain.substr(notice.begin, notice.end - notice.begin);
    EXPECT_TRUE(text.starts_with("Quorvane Bulletin Maker")) << text;
    EXPECT_TRUE(text.ends_with(Bytes("@MORE@{0D}{0A}")));
  }
}

TEST_F(ExampleDayTest, ARenderingSwitchedOffLeavesAStaleFileThatIsShownAndMarked) {
  BbsDir copy;
  fs::copy(day_->root(), copy.root(), fs::copy_options::recursive);
  std::string config = copy.Read("Quorvane.cfg");
  // Line 8, LtcRipFlag, from YES to NO; line 20, LtnuAsciiFlag, too, and its file removed.
  std::vector<std::string> lines;
  for (size_t start = 0; start < config.size();) {
    size_t end = config.find("\r\n", start);
    lines.push_back(config.substr(start, end - start));
    start = end + 2;
  }
  lines[7] = "NO";
  lines[19] = "NO";
  std::string changed;
  for (const std::string& line : lines) changed += line + "\r\n";
  copy.Write("Quorvane.cfg", changed);
  copy.Remove("SCREENS/LASTNEW.bbs");
  copy.Remove("preview");
  Outcome outcome = Preview({copy.root(), "-q"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  std::string page = copy.Read("preview/index.html");
  size_t figure = page.find("src=\"./LASTTEN.rip.png\"");
  ASSERT_NE(figure, std::string::npos);
  std::string caption = page.substr(figure, page.find("</figure>", figure) - figure);
  EXPECT_NE(caption.find("stale: LtcRipFlag is &quot;NO&quot;"), std::string::npos) << caption;
  EXPECT_NE(page.find("off: LtnuAsciiFlag is &quot;NO&quot;"), std::string::npos);
  EXPECT_FALSE(copy.Exists("preview/LASTNEW.bbs.png"));
}

TEST_F(ExampleDayTest, ProgressGoesToStandardErrorWhenThereAreManyPictures) {
  // The first run was not quiet.
  size_t total = ExpectedPictures().size();
  EXPECT_NE(first_->err.find("quorvane-preview: [1/"), std::string::npos) << first_->err;
  EXPECT_GE(std::count(first_->err.begin(), first_->err.end(), '\n'), static_cast<long>(total));
  Outcome quiet = Preview({day_->root(), "-q", "-o", day_->Path("quiet")});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

TEST(NamedFilesTest, EachFileIsOnePictureNamedAfterIt) {
  BbsDir dir;
  fs::copy(kExample / "TEMPLATE", dir.Path("TEMPLATE"), fs::copy_options::recursive);
  Outcome outcome = Preview({dir.Path("TEMPLATE/Welcome.rip"),
                             dir.root() + "/template\\WELCOME.ASC", "-o", dir.Path("out"), "-q"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  for (const char* picture : {"out/Welcome.rip.png", "out/Welcome.asc.png", "out/index.html"}) {
    EXPECT_TRUE(dir.Exists(picture)) << picture;
  }
  const RgbPicture rip = DecodePng(dir.Read("out/Welcome.rip.png"));
  EXPECT_EQ(rip.width, 640);
  EXPECT_EQ(rip.height, 350);
}

// A SAUCE record: "SAUCE00", title (35 bytes), author and group (20 each), date (8), padded
// with spaces, the other 38 bytes zero (no comment lines).
std::string SauceRecord(const std::string& title, const std::string& author,
                        const std::string& group, const std::string& date) {
  std::string record = "SAUCE00";
  for (const auto& [text, width] : {std::pair{title, 35}, {author, 20}, {group, 20}, {date, 8}}) {
    record += text + std::string(static_cast<size_t>(width) - text.size(), ' ');
  }
  record.resize(128, '\0');
  return record;
}

TEST(NamedFilesTest, AFileIsDrawnUpToItsFirstCtrlZAndItsSauceRecordShownBesideIt) {
  BbsDir dir;
  const std::string record =
      SauceRecord("Lost <Destiny>", "Andrew Nice", "ACiD Productions", "19940507");
  struct Screen {
    const char* extension;
    std::string content;
  };
  const Screen screens[] = {
      {"ANS", Bytes("{ESC}[1;33mLost Destiny{0D}{0A}{ESC}[0mby Andrew{0D}{0A}")},
      {"BBS", "Lost Destiny\r\nby Andrew\r\n"},
      {"RIP", "!|*|S010C|B00000A0A|c0F|@1414Lost Destiny\r\nby Andrew\r\n"},
  };
  // Each screen alone, with a record after its Ctrl-Z (and a form feed and a line for DOS's
  // TYPE before the record), and with a record cut short.
  std::vector<std::string> arguments;
  for (const Screen& screen : screens) {
    const std::string ext = screen.extension;
    dir.Write("BARE." + ext, screen.content);
    dir.Write("REC." + ext, screen.content + "\x1A\x0CTwo words\r\n" + record);
    dir.Write("CUT." + ext, screen.content + "\x1A" + record.substr(0, 60));
    for (const char* name : {"BARE.", "REC.", "CUT."}) arguments.push_back(dir.Path(name + ext));
  }
  arguments.insert(arguments.end(), {"-o", dir.Path("out"), "-q"});
  Outcome outcome = Preview(arguments);
  EXPECT_EQ(outcome.status, 0) << outcome.err;

  std::string expected_out;
  std::string page = dir.Read("out/index.html");
  auto caption = [&page](const std::string& picture) {
    size_t at = page.find("src=\"./" + picture + "\"");
    return at == std::string::npos ? "" : page.substr(at, page.find("</figure>", at) - at);
  };
  for (const Screen& screen : screens) {
    const std::string ext = screen.extension;
    SCOPED_TRACE(ext);
    const std::string bare = dir.Read("out/BARE." + ext + ".png");
    ASSERT_FALSE(bare.empty());
    EXPECT_TRUE(dir.Read("out/REC." + ext + ".png") == bare);
    EXPECT_TRUE(dir.Read("out/CUT." + ext + ".png") == bare);
    expected_out += dir.Path("REC." + ext) +
                    ": title \"Lost <Destiny>\", author \"Andrew Nice\", group \"ACiD "
                    "Productions\", date 1994-05-07\n";
    EXPECT_NE(caption("REC." + ext + ".png")
                  .find("title <b>Lost &lt;Destiny&gt;</b> &middot; author <b>Andrew Nice</b> "
                        "&middot; group <b>ACiD Productions</b> &middot; date <b>1994-05-07</b>"),
              std::string::npos)
        << caption("REC." + ext + ".png");
    // The record cut short: named once on standard error and under its picture.
    const std::string said = dir.Path("CUT." + ext) +
                             ": ends 60 bytes into a SAUCE record of 128: the record is cut "
                             "short and ignored";
    size_t first = outcome.err.find(said);
    EXPECT_NE(first, std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find(said, first + 1), std::string::npos) << outcome.err;
    EXPECT_NE(caption("CUT." + ext + ".png").find(said), std::string::npos);
    EXPECT_EQ(caption("CUT." + ext + ".png").find("sauce"), std::string::npos);
    EXPECT_EQ(caption("BARE." + ext + ".png").find("sauce"), std::string::npos);
  }
  expected_out += "Gallery: " + dir.Path("out/index.html") + " (9 pictures)\n";
  EXPECT_EQ(outcome.out, expected_out);
}

TEST(BadInputTest, EachFaultIsSaidAndEndsWithItsStatus) {
  BbsDir dir;
  dir.MakeDir("SCREENS");
  test::ConfigLines config;
  std::string twenty;
  for (int line = 1; line <= 20; ++line) twenty += config[line] + "\r\n";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string config;  // written as Quorvane.cfg when not empty
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"no configuration", {dir.root()}, "", 2, "no Quorvane.cfg in"},
      {"a 20-line configuration", {dir.root()}, twenty, 2, "Quorvane.cfg in"},
      {"a file that is not there",
       {dir.Path("GONE.ANS"), "-o", dir.Path("out")},
       "",
       1,
       "GONE.ANS: not found"},
      {"a file in a folder that is not there",
       {dir.Path("NOWHERE/X.ANS"), "-o", dir.Path("out")},
       "",
       1,
       "X.ANS"},
      {"an unknown option", {"--colour"}, "", 2, "unknown option --colour"},
      {"-o without a directory", {dir.root(), "-o"}, "", 2, "-o needs the output directory"},
      {"two directories", {dir.root(), dir.Path("SCREENS")}, "", 2, "is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Remove("Quorvane.cfg");
    if (!c.config.empty()) dir.Write("Quorvane.cfg", c.config);
    std::vector<std::string> arguments = c.arguments;
    Outcome outcome = Preview(arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("quorvane-preview: ", 0), 0u) << outcome.err;
  }
  Outcome help = Preview({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: quorvane-preview")) << help.out;
}

// What the preview says of a folder it cannot find: the folder and the host path in full,
// never a name of its own making, and for a drive letter whose QUORVANE_DRIVE_ variable is
// not set, which variable to set.
TEST(BadInputTest, AMissingFolderIsNamedInFullWithTheDriveToMap) {
  BbsDir dir;
  dir.MakeDir("SCREENS");
  const std::string unmapped_hint =
      "; drive Q: is / because QUORVANE_DRIVE_Q is not set: set QUORVANE_DRIVE_Q to the folder "
      "that the BBS sees as Q:\n";
  struct Case {
    const char* what;
    std::string screen_dir;
    bool map_q;        // QUORVANE_DRIVE_Q set to the BBS directory
    std::string said;  // a whole line of what the preview writes on standard error
  } cases[] = {
      {"an unmapped drive", "Q:\\QUORVANE-NO-SUCH\\", false,
       "quorvane-preview: ScreenDir \"Q:\\QUORVANE-NO-SUCH\\\" cannot be searched: directory "
       "/QUORVANE-NO-SUCH of Q:\\QUORVANE-NO-SUCH\\ not found" +
           unmapped_hint},
      {"a mapped drive", "Q:\\NOSUCH\\", true,
       "quorvane-preview: ScreenDir \"Q:\\NOSUCH\\\" cannot be searched: directory " +
           dir.Path("NOSUCH") + " of Q:\\NOSUCH\\ not found\n"},
      {"a folder of the BBS", "NOSUCH\\", false,
       "quorvane-preview: ScreenDir \"NOSUCH\\\" cannot be searched: directory " +
           dir.Path("NOSUCH") + " of NOSUCH\\ not found\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mapped = dir.root();
    test::SetEnvironment("QUORVANE_DRIVE_Q", c.map_q ? mapped.c_str() : nullptr);
    dir.Write("Quorvane.cfg", test::ConfigWith({{3, c.screen_dir}}).Text());
    Outcome outcome = Preview({dir.root(), "-q", "-o", dir.Path("out")});
    test::SetEnvironment("QUORVANE_DRIVE_Q", nullptr);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(c.said), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.err.find("quorvane-preview-probe"), std::string::npos) << outcome.err;
    // The hint stands only where the case's line has it.
    const bool hint = c.said.find("QUORVANE_DRIVE_Q") != std::string::npos;
    EXPECT_EQ(outcome.err.find("QUORVANE_DRIVE_Q") != std::string::npos, hint) << outcome.err;
  }
  // A BBS directory given relative to the working directory is named in full.
  dir.Remove("Quorvane.cfg");
  const std::string relative = fs::relative(dir.root(), fs::current_path()).string();
  Outcome outcome = Preview({relative, "-o", dir.Path("out")});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("no Quorvane.cfg in " + dir.root() + ": "), std::string::npos)
      << outcome.err;
}

TEST(BrokenScreenTest, EmptyAndUnreadableScreensAreSaidAndTheOthersAreStillDrawn) {
  BbsDir dir;
  dir.Setup(test::ConfigLines(), test::DropLines(), "");
  dir.Write("SCREENS/LASTTEN.ans", Bytes("{ESC}[1;33mHello{0D}{0A}"));
  dir.Write("SCREENS/LASTTEN.bbs", "");                                   // empty: nothing to draw
  ASSERT_EQ(::mkfifo(dir.Path("SCREENS/LASTTEN.rip").c_str(), 0644), 0);  // never opened
  Outcome outcome = Preview({dir.root(), "-q"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("SCREENS\\LASTTEN.bbs: empty file, nothing to draw"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.err.find("SCREENS\\LASTTEN.rip: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("is not a regular file"), std::string::npos) << outcome.err;
  EXPECT_TRUE(dir.Exists("preview/LASTTEN.ans.png"));
  EXPECT_NE(outcome.out.find(", with problems)"), std::string::npos) << outcome.out;
}

TEST(UnwritableOutputTest, APictureThatCannotBeWrittenIsSaidAndTheOthersAreStillMade) {
  // A folder stands where the first picture would go: that picture is said, with its
  // status, and the second picture and the gallery are still made.
  BbsDir dir;
  dir.Write("A.ans", Bytes("{ESC}[1;33mA{0D}{0A}"));
  dir.Write("B.ans", Bytes("{ESC}[1;32mB{0D}{0A}"));
  dir.MakeDir("out/A.ans.png");
  Outcome outcome = Preview({dir.Path("A.ans"), dir.Path("B.ans"), "-o", dir.Path("out"), "-q"});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_NE(outcome.err.find("quorvane-preview: "), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("A.ans.png"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("B.ans"), std::string::npos) << outcome.err;
  EXPECT_EQ(DecodePng(dir.Read("out/B.ans.png")).width, 640);
  EXPECT_NE(outcome.out.find("(1 picture, with problems)"), std::string::npos) << outcome.out;
  const std::string page = dir.Read("out/index.html");
  EXPECT_NE(page.find("src=\"./B.ans.png\""), std::string::npos) << page;
  EXPECT_EQ(page.find("src=\"./A.ans.png\""), std::string::npos) << page;

  // A folder where the gallery page would go: nothing is left to do, status 2.
  BbsDir other;
  other.Write("A.ans", Bytes("{ESC}[1;33mA{0D}{0A}"));
  other.MakeDir("out/index.html");
  Outcome stopped = Preview({other.Path("A.ans"), "-o", other.Path("out"), "-q"});
  EXPECT_EQ(stopped.status, 2) << stopped.err;
  EXPECT_EQ(stopped.err.rfind("quorvane-preview: ", 0), 0u) << stopped.err;
  EXPECT_NE(stopped.err.find("index.html"), std::string::npos) << stopped.err;
  EXPECT_EQ(stopped.out, "");
}

TEST(OddNameTest, AScreenWhoseNameHoldsABackslashIsReadAsTheFileItIs) {
  // On POSIX "\" is a byte of a name: TEMPLATE/odd\name.ans is one file in the templates'
  // folder, listed there and then read by its own name, not looked for in a folder "odd".
  BbsDir dir;
  dir.Setup(test::ConfigLines(), test::DropLines(), "");
  dir.Write("TEMPLATE/odd\\name.ans", Bytes("{ESC}[1;33modd{0D}{0A}"));
  Outcome outcome = Preview({dir.root(), "-q"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  std::string page = dir.Read("preview/index.html");
  size_t figure = page.find("src=\"./odd_name.ans.png\"");
  ASSERT_NE(figure, std::string::npos) << page;
  std::string caption = page.substr(figure, page.find("</figure>", figure) - figure);
  EXPECT_NE(caption.find("<code>TEMPLATE\\odd\\name.ans</code>"), std::string::npos) << caption;
  const RgbPicture picture = DecodePng(dir.Read("preview/odd_name.ans.png"));
  EXPECT_EQ(picture.width, 640);
  EXPECT_EQ(picture.height, 16);
}

}  // namespace
}  // namespace quorvane::preview
