/*
 * Checks the new-user record's byte layout and its speed text. Records are encoded from fields and
 * compared with a full 52-byte string, decoded from such a string and compared field by field, and
 * in one case taken both ways. Bytes() expands the notation in the literals, where {SP*8} is eight
 * spaces and {00} a NUL, so padding can be counted exactly.
 */
#include "newusers/new_user_record.h"

#include <gtest/gtest.h>

#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

TEST(NewUserRecordTest, EncodesFieldsInTheirOrderAndWidths) {
  NewUserRecord record;
  record.Name = "NEW CALLER";
  record.From = "Springfield, IL";
  record.Date = "12/22";
  record.LogOff = "11:31";
  record.Baud = "2400";
  // Name has 10 characters and gets 8 spaces, From has 15 and gets 3, and Baud gets one, which is
  // the space before the final 1.
  record.Node = "1";
  // Name, From, Date, LogOff, Baud, Node: From follows Name and Date comes before LogOff.
  EXPECT_EQ(EncodeNewUserRecord(record),
            Bytes("NEW CALLER{SP*8}Springfield, IL{SP*3}12/2211:312400 1"));
  EXPECT_EQ(EncodeNewUserRecord(record).size(), 52u);
}

TEST(NewUserRecordTest, CutsLongFieldsAndFillsOutShortOnes) {
  NewUserRecord record;
  record.Name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  record.From = "";
  record.Date = "12/22/2026";
  record.LogOff = "1";
  record.Baud = "115200";
  record.Node = "12";
  // Name stops at R, its 18th letter, and the empty From becomes 18 spaces. The tail 115201 is
  // Baud cut to 11520 followed by Node cut to 1.
  EXPECT_EQ(EncodeNewUserRecord(record), Bytes("ABCDEFGHIJKLMNOPQR{SP*18}12/221{SP*4}115201"));
}

TEST(NewUserRecordTest, EncodeKeepsNulAndControlBytes) {
  NewUserRecord record;
  record.Name = Bytes("{00*18}");
  record.From = Bytes("A{1B}B{00}");
  record.Date = Bytes("{00*5}");
  record.LogOff = Bytes("{00*5}");
  record.Baud = Bytes("{00*5}");
  record.Node = Bytes("{00}");
  // From holds 4 bytes, so 14 spaces follow its NUL: a NUL neither ends the field nor counts as
  // padding. The last 16 NULs are Date, LogOff, Baud and Node (5+5+5+1).
  EXPECT_EQ(EncodeNewUserRecord(record), Bytes("{00*18}A{1B}B{00}{SP*14}{00*16}"));
}

TEST(NewUserRecordTest, DecodesEachFieldFromItsOffset) {
  const std::string bytes = Bytes("JOHN DOE{SP*10}Reno, NV{00}{SP*9}12/2110:47Local{00}");
  ASSERT_EQ(bytes.size(), 52u);
  NewUserRecord record = DecodeNewUserRecord(bytes);
  EXPECT_EQ(record.Name, Bytes("JOHN DOE{SP*10}"));
  EXPECT_EQ(record.From, Bytes("Reno, NV{00}{SP*9}"));
  EXPECT_EQ(record.Date, "12/21");
  EXPECT_EQ(record.LogOff, "10:47");
  EXPECT_EQ(record.Baud, "Local");
  EXPECT_EQ(record.Node, Bytes("{00}"));
  // Decoding trims nothing, so encoding the result must give back the same bytes, the NUL inside
  // From included.
  EXPECT_EQ(EncodeNewUserRecord(record), bytes);
}

TEST(NewUserRecordTest, NeverWrittenRecordDecodesToNulFields) {
  NewUserRecord record = DecodeNewUserRecord(Bytes("{00*52}"));
  EXPECT_EQ(record.Name, Bytes("{00*18}"));
  EXPECT_EQ(record.From, Bytes("{00*18}"));
  EXPECT_EQ(record.Date, Bytes("{00*5}"));
  EXPECT_EQ(record.LogOff, Bytes("{00*5}"));
  EXPECT_EQ(record.Baud, Bytes("{00*5}"));
  EXPECT_EQ(record.Node, Bytes("{00}"));
}

// In these cases a field without any space comes back unchanged, one with a space loses its
// trailing spaces and gains one in front, and an all-space field becomes empty.
TEST(NewUserRecordTest, BaudDisplay) {
  static const struct {
    const char* stored;
    const char* shown;
  } cases[] = {
      {"2400{SP}", "{SP}2400"},
      {"300{SP*2}", "{SP}300"},  // one space in front, not right-aligned to five
      {"Local", "Local"},
      {"14400", "14400"},
      {"{SP*5}", ""},                // blank: shows nothing at all
      {"{00*5}", "{00*5}"},          // NUL is not a space
      {"{SP}300{SP}", "{SP*2}300"},  // leading spaces kept after the added one
      {"{SP*2}300", "{SP*3}300"},
      {"{SP}2400", "{SP}{SP}2400"},  // six characters: the added space comes on top
      {"{SP*4}9", "{SP*5}9"},
      {"9600{00}", "9600{00}"},  // five bytes with nothing to strip
      {"{00}{SP*4}", "{SP}{00}"},
      {"{SP}{00}{SP*3}", "{SP*2}{00}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BaudDisplay(Bytes(c.stored)), Bytes(c.shown)) << "stored \"" << c.stored << "\"";
  }
}

}  // namespace
}  // namespace quorvane::test
