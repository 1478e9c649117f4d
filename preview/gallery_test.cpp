/*
 * Checks the two escaping functions on their own, then whole pages from GalleryHtml by searching
 * the returned string. The page tests build a small catalogue by hand and touch no files, so the
 * host paths in them need not exist. Where a check concerns one picture, the test first cuts that
 * figure out of the page, so that the style sheet and the other figures cannot satisfy or spoil
 * it.
 */
#include "gallery.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::preview {
namespace {

// One table covers the escapes, the valid sequences that must pass through unchanged, and the
// bytes that must be replaced.
TEST(HtmlTextTest, MarkupIsEscapedAndWhatIsNotUtf8IsShownAsAReplacement) {
  struct Case {
    std::string text;
    std::string html;
  };
  const std::string kReplacement = "\xEF\xBF\xBD";
  // A replacement stands for each bad byte, not for each bad sequence: the three bytes of the
  // surrogate give three, and the two left of the cut character give two. The last text is built
  // with a length of 4, because a plain literal would end before its NUL.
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
  // Left as they are, "#" would start a fragment and "?" a query, and the browser would ask for
  // another file.
  EXPECT_EQ(LinkTo("a b#?.png"), "./a%20b%23%3F.png");
  EXPECT_EQ(LinkTo("C:x.png"), "./C%3Ax.png");  // never read as a URL scheme
  EXPECT_EQ(LinkTo("\xCD.png"), "./%CD.png");
}

// Puts markup into the title, a problem, a heading, labels, names, a note and the source, so a
// field that skips HtmlText shows up in the searches below.
TEST(GalleryHtmlTest, NamesFromTheBbsAreTextNeverMarkup) {
  Catalogue catalogue;
  catalogue.title = "<script>alert(1)</script> BBS";
  catalogue.problems.push_back("TEMPLATE\\<img src=x>.RIP: not found");
  Section section;
  section.heading = "Templates & <more>";
  Slot drawn;
  drawn.label = "in the templates' folder";
  // The quote and ">" would close an attribute and its tag if they reached the page unescaped.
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
  // The page has no scripts of its own, so a single "<script" would have to come from the
  // catalogue.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // The page's own images have a quote right after "src=", so this matches only the tag in the
  // problem text.
  EXPECT_EQ(page.find("<img src=x"), std::string::npos);
  EXPECT_EQ(page.find("<more>"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt; BBS"), std::string::npos);
  EXPECT_NE(page.find("off: LtcAnsiFlag is &quot;&lt;NO&gt;&quot;"), std::string::npos);
  EXPECT_NE(page.find("src=\"./_____script_.rip.png\" width=\"640\" height=\"350\""),
            std::string::npos);
  EXPECT_NE(page.find("|Z not drawn &lt;yet&gt;"), std::string::npos);
}

TEST(GalleryHtmlTest, ASauceRecordIsShownUnderItsOwnPictureAsText) {
  Catalogue catalogue;
  Section section;
  section.heading = "Files";
  // The two slots differ only in their names, so a record shown under the wrong one can be told
  // apart.
  for (const char* name : {"A.ANS", "B.ANS"}) {
    Slot slot;
    slot.label = name;
    slot.dos_name = name;
    slot.host_path = std::string("/art/") + name;
    slot.file_size = 4242;
    slot.file_time = "2026-12-22 10:47:12";
    slot.picture = std::string(name) + ".png";
    slot.made = true;
    slot.width = 640;
    slot.height = 32;
    section.slots.push_back(slot);
  }
  catalogue.sections.push_back(section);
  // Taken after the push_back, which copies the section: the address of a slot in the local
  // `section` would not match the one GalleryHtml looks up.
  const Slot& b = catalogue.sections[0].slots[1];
  SlotSauces sauces;
  // The group is left empty so that the checks below can see it skipped, with no separator left
  // behind.
  sauces[&b] = Sauce{"Lost <Destiny>", "Andrew \"Nice\"", "", "1994-05-07"};

  std::string page = GalleryHtml(catalogue, "the files named", "2026-12-22 10:47:13", sauces);
  size_t a_at = page.find("src=\"./A.ANS.png\"");
  size_t b_at = page.find("src=\"./B.ANS.png\"");
  ASSERT_NE(a_at, std::string::npos);
  ASSERT_NE(b_at, std::string::npos);
  // Cut from the picture to the end of its figure, since the style sheet also contains the word
  // "sauce".
  std::string a_caption = page.substr(a_at, page.find("</figure>", a_at) - a_at);
  std::string b_caption = page.substr(b_at, page.find("</figure>", b_at) - b_at);
  EXPECT_EQ(a_caption.find("sauce"), std::string::npos) << a_caption;
  // Beside the name, size and time, the fields that are not empty.
  EXPECT_NE(b_caption.find("4242 bytes &middot; 2026-12-22 10:47:12"), std::string::npos);
  EXPECT_NE(b_caption.find("<span class=\"sauce\">title <b>Lost &lt;Destiny&gt;</b> &middot; "
                           "author <b>Andrew &quot;Nice&quot;</b> &middot; date "
                           "<b>1994-05-07</b></span>"),
            std::string::npos)
      << b_caption;
  EXPECT_EQ(b_caption.find("group"), std::string::npos) << b_caption;
}

TEST(GalleryHtmlTest, AFigureNamesItsFileOnceAsItIsConfigured) {
  // A drawn screen, a notice (a part of its file) and a screen without a picture: each
  // figure names its file once, the way the configuration names it, and never its path on
  // the disk.
  Catalogue catalogue;
  Section section;
  section.heading = "Last ten callers";
  Slot drawn;
  drawn.label = "ANSI";
  drawn.dos_name = "SCREENS\\LASTTEN.ans";
  // Spelled in another case than the configured name, so the page would show which of the two it
  // took.
  drawn.host_path = "/srv/bbs/screens/lastten.ANS";
  drawn.file_size = 1652;
  drawn.file_time = "2026-12-22 07:00:00";
  drawn.picture = "lastten.ANS.png";
  drawn.made = true;
  drawn.width = 640;
  drawn.height = 320;
  section.slots.push_back(drawn);
  // Starts as a copy of the drawn slot, so size, time and pixels carry over and only the names and
  // the byte range change.
  Slot notice = drawn;
  notice.label = "ANSI notice 2 of 2 (newest)";
  notice.dos_name = "SCREENS\\SYSOPNTE.ans";
  notice.host_path = "/srv/bbs/screens/SYSOPNTE.ans";
  notice.picture = "SYSOPNTE.ans.notice-2.png";
  notice.part = true;
  notice.begin = 10;
  notice.end = 20;
  section.slots.push_back(notice);
  Slot unwritten;
  // Has no host path, so its caption goes without size and time.
  unwritten.label = "RIPscrip";
  unwritten.dos_name = "SCREENS\\LASTTEN.rip";
  unwritten.state = SlotState::kNotWritten;
  unwritten.note = "not written yet: the next call writes it";
  section.slots.push_back(unwritten);
  catalogue.sections.push_back(section);

  const std::string page = GalleryHtml(catalogue, "the BBS in /srv/bbs", "2026-12-22 07:00:01");
  // The source text holds "/srv/bbs" and does appear on the page, so the search is for the longer
  // path that only the slots have.
  EXPECT_EQ(page.find("/srv/bbs/screens"), std::string::npos) << page;
  for (const Slot& slot : catalogue.sections[0].slots) {
    SCOPED_TRACE(slot.dos_name);
    // The closing tag keeps "ANSI" from matching the notice's longer label. From there the search
    // goes back to the start of the figure, so that the picture's alt text and link are checked
    // too.
    const size_t at = page.find("<b>" + slot.label + "</b>");
    ASSERT_NE(at, std::string::npos) << page;
    const size_t from = page.rfind("<figure", at);
    const std::string figure = page.substr(from, page.find("</figure>", at) - from);
    const std::string name = HtmlText(slot.dos_name);
    const size_t first = figure.find(name);
    ASSERT_NE(first, std::string::npos) << figure;
    // Searching again from one byte past the first match finds any second mention.
    EXPECT_EQ(figure.find(name, first + 1), std::string::npos) << figure;
    EXPECT_NE(figure.find("<code>" + name + "</code>"), std::string::npos) << figure;
  }
}

}  // namespace
}  // namespace quorvane::preview
