#include "gallery.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::preview {
namespace {

TEST(HtmlTextTest, MarkupIsEscapedAndWhatIsNotUtf8IsShownAsAReplacement) {
  struct Case {
    std::string text;
    std::string html;
  };
  const std::string kReplacement = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"SCREENS\\LASTTEN.ans", "SCREENS\\LASTTEN.ans"},
      {"<b>&\"'", "&lt;b&gt;&amp;&quot;&#39;"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                                // UTF-8 stays
      {"\xE2\x95\x90", "\xE2\x95\x90"},                              // a three-byte character
      {"NAME\xCD\xCD", "NAME" + kReplacement + kReplacement},        // CP437 bytes
      {"a\x1B[2Jb", "a" + kReplacement + "[2Jb"},                    // control bytes
      {"\xC0\xAF", kReplacement + kReplacement},                     // an overlong "/"
      {"\xED\xA0\x80", kReplacement + kReplacement + kReplacement},  // a surrogate
      {"cut \xE2\x95", "cut " + kReplacement + kReplacement},
      {std::string("nul\0", 4), "nul" + kReplacement},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlText(c.text), c.html) << c.text;
}

TEST(LinkToTest, ARelativeLinkWithEveryOtherBytePercentEncoded) {
  EXPECT_EQ(LinkTo("LASTTEN.ans.png"), "./LASTTEN.ans.png");
  EXPECT_EQ(LinkTo("a b#?.png"), "./a%20b%23%3F.png");
  EXPECT_EQ(LinkTo("C:x.png"), "./C%3Ax.png");  // never read as a URL scheme
  EXPECT_EQ(LinkTo("\xCD.png"), "./%CD.png");
}

TEST(GalleryHtmlTest, NamesFromTheBbsAreTextNeverMarkup) {
  Catalogue catalogue;
  catalogue.title = "<script>alert(1)</script> BBS";
  catalogue.problems.push_back("TEMPLATE\\<img src=x>.RIP: not found");
  Section section;
  section.heading = "Templates & <more>";
  Slot drawn;
  drawn.label = "in the templates' folder";
  drawn.dos_name = "TEMPLATE\\\"><script>.rip";
  drawn.host_path = "/bbs/TEMPLATE/\"><script>.rip";
  drawn.picture = "_____script_.rip.png";
  drawn.made = true;
  drawn.width = 640;
  drawn.height = 350;
  drawn.problems.push_back("TEMPLATE\\\"><script>.rip:3: |Z not drawn <yet>");
  section.slots.push_back(drawn);
  Slot off;
  off.label = "ANSI";
  off.dos_name = "SCREENS\\<x>.ans";
  off.state = SlotState::kOff;
  off.note = "off: LtcAnsiFlag is \"<NO>\"";
  section.slots.push_back(off);
  catalogue.sections.push_back(section);

  std::string page = GalleryHtml(catalogue, "the BBS in /srv/<bbs>", "2026-12-22 10:47:12");
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_EQ(page.find("<more>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; BBS"), std::string::npos);
  EXPECT_NE(page.find("off: LtcAnsiFlag is &quot;&lt;NO&gt;&quot;"), std::string::npos);
  EXPECT_NE(page.find("src=\"./_____script_.rip.png\" width=\"640\" height=\"350\""),
            std::string::npos);
  EXPECT_NE(page.find("|Z not drawn &lt;yet&gt;"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::preview
