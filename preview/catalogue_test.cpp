/*
 * Checks the gallery's catalogue against real files in a temporary BBS directory. A test edits
 * configuration lines by number and writes or removes screen files. It then calls Find, which
 * saves the configuration, reads it back through a FileSystem and runs FindBbsScreens. The
 * sections that come back are compared by heading, by the order of their DOS names, and by the
 * state and note of single slots. An edit made after a Find shows only in the next one, so tests
 * that try several settings call it again each time.
 */
#include "catalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane::preview {
namespace {

using test::BbsDir;
using test::ConfigLines;

// A BBS directory with its configuration, and the catalogue the preview finds in it.
class CatalogueTest : public ::testing::Test {
 protected:
  // A configured template that is not on disk sets `failed`, so the six templates are written up
  // front. Tests that expect `failed` to be false depend on them.
  CatalogueTest() {
    dir_.MakeDir("SCREENS");
    dir_.MakeDir("TEMPLATE");
    for (const char* name :
         {"WELCOME.ANS", "WELCOME.ASC", "WELCOME.RIP", "DROP.ANS", "DROP.ASC", "DROP.RIP"}) {
      dir_.Write(std::string("TEMPLATE/") + name, "x\r\n");
    }
  }

  // The configuration is written anew on each call, so one test can change `config_` and search
  // again. Only drive C leads to the test directory. The FileSystem ends with the call, and the
  // catalogue is returned by value.
  Catalogue Find(bool all_notices = false) {
    dir_.Write("Quorvane.cfg", config_.Text());
    FileSystem fs(dir_.root(),
                  [this](char letter) { return letter == 'C' ? dir_.root() : std::string(); });
    BulletinConfig config = ReadBulletinConfig(fs);
    CatalogueOptions options;
    options.all_notices = all_notices;
    options.out_dir = dir_.Path("preview");
    return FindBbsScreens(fs, config, options);
  }

  // The reference points into `catalogue`. With a temporary, as in `SectionOf(Find(), ...)`, it is
  // good only until the end of that full expression, so keep the catalogue in a variable if the
  // section is used later.
  static const Section& SectionOf(const Catalogue& catalogue, const std::string& heading) {
    for (const Section& section : catalogue.sections) {
      if (section.heading == heading) return section;
    }
    // A missing heading throws, which gtest reports as a failure of that test; there is no section
    // to return a reference to.
    throw std::runtime_error("no section " + heading);
  }

  static std::vector<std::string> DosNames(const Section& section) {
    std::vector<std::string> names;
    for (const Slot& slot : section.slots) names.push_back(slot.dos_name);
    return names;
  }

  BbsDir dir_;
  ConfigLines config_;
};

// No bulletin, notice or personal screen has been written here, yet all five sections appear and
// each bulletin still lists its three renderings.
TEST_F(CatalogueTest, SectionsComeInTheOrderASysopThinksOfThem) {
  Catalogue catalogue = Find();
  std::vector<std::string> headings;
  for (const Section& section : catalogue.sections) headings.push_back(section.heading);
  EXPECT_EQ(headings, (std::vector<std::string>{"Last ten callers", "Last ten new users", "Notices",
                                                "Personal screens", "Templates"}));
  EXPECT_EQ(DosNames(catalogue.sections[0]),
            (std::vector<std::string>{"SCREENS\\LASTTEN.ans", "SCREENS\\LASTTEN.bbs",
                                      "SCREENS\\LASTTEN.rip"}));
  EXPECT_EQ(DosNames(catalogue.sections[1]),
            (std::vector<std::string>{"SCREENS\\LASTNEW.ans", "SCREENS\\LASTNEW.bbs",
                                      "SCREENS\\LASTNEW.rip"}));
}

TEST_F(CatalogueTest, ARenderingIsDrawnOffNotWrittenOrStaleByItsFlagAndItsFile) {
  struct Case {
    const char* flag;
    bool file;
    SlotState state;
  };
  // Only YES, in any letter case and with no spaces around it, switches a rendering on; "Y", "
  // YES" and an empty flag count as off. The file then decides between drawn and not written, or
  // between stale and off.
  const Case cases[] = {
      {"YES", true, SlotState::kDraw},        {"yes", true, SlotState::kDraw},
      {"YES", false, SlotState::kNotWritten}, {"Yes", false, SlotState::kNotWritten},
      {"NO", true, SlotState::kStale},        {"NO", false, SlotState::kOff},
      {"", true, SlotState::kStale},          {" YES", true, SlotState::kStale},
      {"YES ", false, SlotState::kOff},       {"Y", false, SlotState::kOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("flag \"") + c.flag + "\", file " + (c.file ? "there" : "missing"));
    // The RIP rendering of the new-users bulletin: line 21 and SCREENS\LASTNEW.rip (the
    // file found in another letter case, as the program finds it).
    config_[21] = c.flag;
    // The directory is shared by all the cases, so the file of the case before must go first: the
    // third case expects none, and the second wrote one.
    dir_.Remove("SCREENS/lastnew.RIP");
    if (c.file) dir_.Write("SCREENS/lastnew.RIP", "!|#|#|#\r\n");
    Catalogue catalogue = Find();
    const Slot& slot = SectionOf(catalogue, "Last ten new users").slots[2];
    EXPECT_EQ(slot.state, c.state);
    EXPECT_EQ(slot.rendering, Rendering::kRip);
    EXPECT_EQ(slot.host_path.empty(), !c.file);
    if (c.state == SlotState::kStale || c.state == SlotState::kOff) {
      EXPECT_NE(slot.note.find("LtnuRipFlag is \"" + std::string(c.flag) + "\""), std::string::npos)
          << slot.note;
    }
    if (c.state == SlotState::kStale) {
      EXPECT_EQ(slot.note.rfind("stale", 0), 0u) << slot.note;
    }
    if (c.state == SlotState::kOff) {
      EXPECT_EQ(slot.note.rfind("off", 0), 0u) << slot.note;
    }
    if (c.state == SlotState::kNotWritten) {
      EXPECT_EQ(slot.note.rfind("not written yet", 0), 0u) << slot.note;
    }
    // None of the four states is a failure, not even a rendering that is on and has no file yet.
    EXPECT_FALSE(catalogue.failed);
  }
}

TEST_F(CatalogueTest, ANewUsersBaseNameOfNoneWritesNoNewUsersBulletin) {
  for (const char* none : {"NONE", "none", "None"}) {
    config_[18] = none;
    // A file that happens to carry the name must not bring the bulletin back.
    dir_.Write("SCREENS/NONE.ans", "left over\r\n");
    Catalogue catalogue = Find();
    const Section& section = SectionOf(catalogue, "Last ten new users");
    EXPECT_TRUE(section.slots.empty()) << none;
    EXPECT_NE(section.note.find("LtnuBaseName is \"" + std::string(none) + "\""), std::string::npos)
        << section.note;
  }
  // With a space it is a base name.
  config_[18] = "NONE ";
  EXPECT_EQ(SectionOf(Find(), "Last ten new users").slots.size(), 3u);
}

TEST_F(CatalogueTest, AScreenDirThatIsNotThereIsAProblemForEveryRenderingThatIsOn) {
  config_[3] = "NOSUCH\\";
  config_[7] = "NO";
  Catalogue catalogue = Find();
  const Section& callers = SectionOf(catalogue, "Last ten callers");
  // Without the folder the state is kMissing and the catalogue fails, unlike a file merely not
  // written yet in a folder that exists.
  EXPECT_EQ(callers.slots[0].state, SlotState::kMissing);
  EXPECT_EQ(callers.slots[2].state, SlotState::kMissing);
  EXPECT_TRUE(catalogue.failed);
  EXPECT_FALSE(catalogue.problems.empty());
  EXPECT_NE(SectionOf(catalogue, "Personal screens").note.find("NOSUCH"), std::string::npos);
}

TEST_F(CatalogueTest, PersonalScreensAreScreenDirPlusAllDigitsPlusTheThreeExtensions) {
  for (const char* name : {"12.ans", "0012.RIP", "7.BBS", "12a.ans", "LASTTEN.ans", "12.txt",
                           "12.ans.bak", "x12.ans", ".ans", "12.asc", "3.Rip"}) {
    dir_.Write(std::string("SCREENS/") + name, "x\r\n");
  }
  dir_.MakeDir("SCREENS/99.ans");  // a folder is not a screen
  Catalogue catalogue = Find();
  const Section& section = SectionOf(catalogue, "Personal screens");
  // By user number, then ANSI, plain, RIP.
  EXPECT_EQ(DosNames(section), (std::vector<std::string>{"SCREENS\\3.Rip", "SCREENS\\7.BBS",
                                                         "SCREENS\\12.ans", "SCREENS\\0012.RIP"}));
  EXPECT_EQ(section.slots[0].rendering, Rendering::kRip);
  EXPECT_EQ(section.slots[1].rendering, Rendering::kPlain);
  EXPECT_EQ(section.slots[2].rendering, Rendering::kAnsi);
}

TEST_F(CatalogueTest, PersonalScreensFollowAScreenDirWithoutItsSeparatorAndADrive) {
  // The setting is a plain prefix: "SCREENS" + "14" + ".ans" names a file beside the folder, and
  // 13.ans inside it is not found until the prefix ends in a separator.
  dir_.Write("SCREENS/13.ans", "x\r\n");
  dir_.Write("screens14.ans", "x\r\n");  // SCREENS + 14 + .ans in the working directory
  config_[3] = "SCREENS";
  EXPECT_EQ(DosNames(SectionOf(Find(), "Personal screens")),
            (std::vector<std::string>{"SCREENS14.ans"}));
  config_[3] = "C:\\screens\\";  // C: stands for the BBS directory in this test
  EXPECT_EQ(DosNames(SectionOf(Find(), "Personal screens")),
            (std::vector<std::string>{"C:\\screens\\13.ans"}));
}

TEST_F(CatalogueTest, NoticesAreShownNewestFirstTheNewestTwentyUnlessAll) {
  std::string file;
  for (int i = 1; i <= 25; ++i) file += "notice " + std::to_string(i) + "\r\n@MORE@\r\n";
  dir_.Write("SCREENS/SYSOP.ans", file);
  Catalogue catalogue = Find();
  const Section& notices = SectionOf(catalogue, "Notices");
  // 20 of the ANSI file, and the plain file, which is not there.
  ASSERT_EQ(notices.slots.size(), 21u);
  // Numbers count from the oldest notice in the file, so the twenty newest of 25 run from 25 down
  // to 6.
  EXPECT_EQ(notices.slots[0].notice, 25u);
  EXPECT_EQ(notices.slots[19].notice, 6u);
  EXPECT_EQ(notices.slots[0].label, "ANSI notice 25 of 25 (newest)");
  // `begin` and `end` are offsets into the whole file's bytes, with `end` one past the last, so
  // the length is their difference. The range takes in the closing @MORE@ line.
  std::string first(notices.slots[0].file_bytes->substr(
      notices.slots[0].begin, notices.slots[0].end - notices.slots[0].begin));
  EXPECT_EQ(first, "notice 25\r\n@MORE@\r\n");
  EXPECT_EQ(notices.slots[20].dos_name, "SCREENS\\SYSOP.bbs");
  EXPECT_EQ(notices.slots[20].state, SlotState::kNotWritten);
  EXPECT_NE(notices.note.find("newest 20 of 25"), std::string::npos) << notices.note;
  EXPECT_FALSE(catalogue.failed);

  // All 25 ANSI notices and the one slot for the absent plain file.
  EXPECT_EQ(SectionOf(Find(true), "Notices").slots.size(), 26u);
}

TEST_F(CatalogueTest, TemplatesAreTheEntriesThatAreNotNoneThenTheOtherScreensInTheirFolders) {
  config_[11] = "none";
  config_[14] = "NONE";
  dir_.MakeDir("TEMPLATE/RIPART");
  dir_.Write("TEMPLATE/RIPART/lines.rip", "!|#\r\n");
  dir_.Write("TEMPLATE/extra.ANS", "x\r\n");
  dir_.Write("TEMPLATE/notes.txt", "not a screen\r\n");
  dir_.MakeDir("TEMPLATE/preview");  // an output directory inside is never searched
  Catalogue catalogue = Find();
  const Section& templates = SectionOf(catalogue, "Templates");
  // Configured templates come first, in the configuration's order, then what the folder search
  // adds. WELCOME.ASC and DROP.ASC are still on disk, but with their entries set to none the
  // search does not add them, nor notes.txt.
  EXPECT_EQ(DosNames(templates),
            (std::vector<std::string>{"TEMPLATE\\WELCOME.ANS", "TEMPLATE\\WELCOME.RIP",
                                      "TEMPLATE\\DROP.ANS", "TEMPLATE\\DROP.RIP",
                                      "TEMPLATE\\RIPART\\lines.rip", "TEMPLATE\\extra.ANS"}));
  EXPECT_EQ(templates.slots[1].rendering, Rendering::kRip);
  EXPECT_EQ(templates.slots[4].rendering, Rendering::kRip);
  EXPECT_FALSE(catalogue.failed);
}

TEST_F(CatalogueTest, AConfiguredTemplateThatIsNotThereIsAProblem) {
  config_[12] = "TEMPLATE\\GONE.RIP";
  Catalogue catalogue = Find();
  const Section& templates = SectionOf(catalogue, "Templates");
  // The missing template keeps its place, third after the ANSI and plain welcome templates, so the
  // page can say why there is no picture.
  EXPECT_EQ(templates.slots[2].dos_name, "TEMPLATE\\GONE.RIP");
  EXPECT_EQ(templates.slots[2].state, SlotState::kMissing);
  EXPECT_TRUE(catalogue.failed);
  ASSERT_EQ(catalogue.problems.size(), 1u);
  EXPECT_NE(catalogue.problems[0].find("WelcomeRipTemplate"), std::string::npos);
}

TEST(RenderingOfTest, ByExtensionInAnyLetterCase) {
  EXPECT_EQ(RenderingOf("A.ANS"), Rendering::kAnsi);
  EXPECT_EQ(RenderingOf("dir/a.rip"), Rendering::kRip);
  EXPECT_EQ(RenderingOf("a.Rip"), Rendering::kRip);
  EXPECT_EQ(RenderingOf("a.bbs"), Rendering::kPlain);
  EXPECT_EQ(RenderingOf("WELCOME.ASC"), Rendering::kPlain);
  // Without a dot there is no extension, so a file called just "rip" is plain text.
  EXPECT_EQ(RenderingOf("rip"), Rendering::kPlain);
}

}  // namespace
}  // namespace quorvane::preview
