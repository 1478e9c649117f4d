/*
 * Builds art files as strings in memory and checks the three results of ReadArtFile: the content,
 * the record's fields, and the sentence saying why a record was not taken. Record and Comments lay
 * the bytes out with offsets of their own, so a wrong offset in the reader shows up as a wrong
 * field. The tests join content, Ctrl-Z, comment block and record in file order, then leave out,
 * shorten or change one part. kContent and kRecord are shared constants, so a test that needs
 * other fields builds its own record.
 */
#include "sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::preview {
namespace {

// A SAUCE record: "SAUCE" and version "00", then the title at byte 7 (35 bytes), the author
// at 42 (20), the group at 62 (20), the date at 82 (8) and the number of comment lines at
// byte 104; the fields padded with spaces, the rest zero.
std::string Record(const std::string& title, const std::string& author, const std::string& group,
                   const std::string& date, int comment_lines = 0) {
  // Starting from NULs leaves the bytes no field covers, such as those after the date, at zero.
  std::string record(128, '\0');
  const auto put = [&record](size_t at, size_t length, const std::string& text) {
    // Cut first, then padded, so the field has exactly `length` bytes and the replace below keeps
    // the record at 128. A text of another length would shift the fields behind it.
    std::string field = text.substr(0, length);
    field.resize(length, ' ');
    record.replace(at, length, field);
  };
  record.replace(0, 7, "SAUCE00");
  put(7, 35, title);
  put(42, 20, author);
  put(62, 20, group);
  put(82, 8, date);
  // The count is a single byte, which the reader takes as unsigned.
  record[104] = static_cast<char>(comment_lines);
  return record;
}

// A comment block of `lines` lines of 64 bytes.
std::string Comments(int lines) {
  // 5 + 64 * lines bytes, so two lines make 133. Each line is filled with its own letter, 'a'
  // first.
  std::string block = "COMNT";
  for (int i = 0; i < lines; ++i) block += std::string(64, static_cast<char>('a' + i));
  return block;
}

// Holds no Ctrl-Z, so the tests decide where the content ends.
const std::string kContent = "\x1B[1;33mLost Destiny\r\n";
const std::string kRecord =
    Record("Lost Destiny", "Andrew Nice", "ACiD Productions", "19940507", 0);

TEST(ReadArtFileTest, TheContentEndsAtTheFirstCtrlZAndASoundRecordAfterItIsRead) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t content;  // its length
  };
  // The two-line block fits exactly: 5 + 2 * 64 = 133 bytes between the Ctrl-Z and the record. An
  // unclaimed block does no harm, because a count of 0 skips the search for "COMNT".
  const Case cases[] = {
      {"a record after the Ctrl-Z", kContent + "\x1A" + kRecord, kContent.size()},
      {"a comment block of two lines before it",
       kContent + "\x1A" + Comments(2) +
           Record("Lost Destiny", "Andrew Nice", "ACiD Productions", "19940507", 2),
       kContent.size()},
      {"a block of lines the record does not claim", kContent + "\x1A" + Comments(1) + kRecord,
       kContent.size()},
      {"more bytes between the Ctrl-Z and the record",
       kContent + "\x1A\x1A\r\nfor TYPE\r\n" + kRecord, kContent.size()},
      {"an earlier Ctrl-Z ends the content there", "ab\x1A" + kContent + "\x1A" + kRecord, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArtFile art = ReadArtFile(c.bytes);
    EXPECT_EQ(art.content, std::string_view(c.bytes).substr(0, c.content));
    // Stops the test here, since reading the fields of an empty optional is undefined.
    ASSERT_TRUE(art.sauce);
    EXPECT_EQ(art.sauce->title, "Lost Destiny");
    EXPECT_EQ(art.sauce->author, "Andrew Nice");
    EXPECT_EQ(art.sauce->group, "ACiD Productions");
    EXPECT_EQ(art.sauce->date, "1994-05-07");
    EXPECT_EQ(art.problem, "");
  }
}

TEST(ReadArtFileTest, FilesWithoutARecordAreTheirContentAlone) {
  // The 300 bytes are long enough for the check of the last 128 bytes, which do not start with
  // "SAUCE". The last case has the five letters but no version, and the search for a misplaced
  // record wants all seven bytes of "SAUCE00".
  const std::string cases[] = {
      "",
      kContent,
      kContent + "\x1A",
      kContent + "\x1A" + "A line for DOS's TYPE\r\n",
      kContent + "\x1A" + std::string(300, 'x'),
      "\x1A" + kRecord.substr(0, 5),  // too little to name as a record
  };
  for (const std::string& bytes : cases) {
    ArtFile art = ReadArtFile(bytes);
    EXPECT_EQ(art.content, bytes.substr(0, bytes.find('\x1A'))) << bytes;
    EXPECT_FALSE(art.sauce) << bytes;
    EXPECT_EQ(art.problem, "") << bytes;
  }
}

TEST(ReadArtFileTest, ARecordCutShortMisplacedOrWithAMissingCommentBlockIsIgnoredAndSaid) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* problem;
  };
  // Numbers in the messages come from the bytes: three lines claim 5 + 3 * 64 = 197, while the one
  // block there has 5 + 64 = 69. With three bytes after the record, 131 bytes remain from its
  // start, 3 more than 128.
  const Case cases[] = {
      {"cut short", kContent + "\x1A" + kRecord.substr(0, 60),
       "ends 60 bytes into a SAUCE record of 128: the record is cut short and ignored"},
      {"cut short by one byte", kContent + "\x1A" + kRecord.substr(0, 127),
       "ends 127 bytes into a SAUCE record of 128: the record is cut short and ignored"},
      {"bytes after it", kContent + "\x1A" + kRecord + "\x1A\x1A\x1A",
       "holds a SAUCE record that does not end the file (3 more bytes follow it); it is ignored"},
      {"a block of three lines claimed, one there",
       kContent + "\x1A" + Comments(1) + Record("T", "A", "G", "19940507", 3),
       "its SAUCE record claims 3 comment lines (a block of 197 bytes before it), but only 69 "
       "bytes lie between the Ctrl-Z and the record; the record is ignored"},
      {"a line claimed, no block", kContent + "\x1A" + Record("T", "A", "G", "19940507", 1),
       "its SAUCE record claims 1 comment line (a block of 69 bytes before it), but only 0 bytes "
       "lie between the Ctrl-Z and the record; the record is ignored"},
      {"a line claimed, other bytes there",
       kContent + "\x1A" + std::string(69, '-') + Record("T", "A", "G", "19940507", 1),
       "its SAUCE record claims 1 comment line (a block of 69 bytes before it), but no "
       "\"COMNT\" starts that block; the record is ignored"},
      {"no Ctrl-Z before it", kContent + kRecord,
       "ends with a SAUCE record that has no Ctrl-Z (1Ah) before it; a terminal shows it as "
       "text, and so does the picture"},
      {"another version", kContent + "\x1A" + "SAUCE01" + kRecord.substr(7),
       "ends with a record that starts \"SAUCE\" but is not of version 00; it is ignored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArtFile art = ReadArtFile(c.bytes);
    EXPECT_FALSE(art.sauce);
    // The whole sentence is compared, so a change of wording in the reader has to be made here
    // too.
    EXPECT_EQ(art.problem, c.problem);
    EXPECT_EQ(art.content, c.bytes.substr(0, c.bytes.find('\x1A')));
  }
}

TEST(ReadArtFileTest, FieldsLoseTheirPaddingAndAreShownAsCp437) {
  // The date has eight characters, but two are spaces, so it fails the digit check and gets no
  // dashes. In the title, the length 12 is passed because a string made from the literal alone
  // would end at the NUL.
  std::string record = Record("", "Andr\x82", "", "1994 5 7");
  // A title written as a C string: what follows its NUL is not part of it.
  record.replace(7, 12, std::string("Lost  \0junk ", 12));
  // Bytes 62 and 63 are the first two of the group; the padding behind them stays.
  record[62] = '\x1B';  // a control byte, shown as its glyph
  record[63] = '<';
  ArtFile art = ReadArtFile("x\x1A" + record);
  ASSERT_TRUE(art.sauce);
  // The NUL cut has to come before the trimming: the two spaces after "Lost" reach the end of the
  // field only once "junk" is gone.
  EXPECT_EQ(art.sauce->title, "Lost");
  EXPECT_EQ(art.sauce->author, "Andr\xC3\xA9");  // é
  EXPECT_EQ(art.sauce->group, "\xE2\x86\x90<");  // ← and the "<", unescaped here
  EXPECT_EQ(art.sauce->date, "1994 5 7");        // not CCYYMMDD: as it stands

  // Fields of nothing but spaces unpad to length 0, yet the record still counts as present.
  ArtFile blank = ReadArtFile("x\x1A" + Record("", "", "", ""));
  ASSERT_TRUE(blank.sauce);
  EXPECT_EQ(blank.sauce->title + blank.sauce->author + blank.sauce->group + blank.sauce->date, "");
}

}  // namespace
}  // namespace quorvane::preview
