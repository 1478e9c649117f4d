/*
 * Pins the byte layout of a caller record and the cell texts formed from it. Expected values are
 * written in a brace notation that Bytes turns into raw bytes, so padding, NULs and escape bytes
 * stay visible in the tables. The encode and cell tests take the record from Sample and overwrite
 * just the fields a row is about. Encoding and decoding are each checked against spelled-out bytes
 * as well, since a round trip alone would miss an offset that is wrong the same way in both
 * directions.
 */
#include "common/caller_record.h"

#include <gtest/gtest.h>

#include "tests/support/byte_notation.h"
#include "tests/support/records.h"

namespace quorvane::test {
namespace {

// The texts are shorter than their stored widths on purpose: the encoder fills them out, so "2400"
// is stored as five bytes with one trailing space.
CallerRecord Sample() {
  return CallerRecordOf("JOHN DOE", "10:47", "12/22", "Akron, OH", "N", 1, "Y", "2400", "1");
}

TEST(CallerRecordTest, EncodesFieldsAtTheirOffsets) {
  static const struct {
    const char* what;
    const char* name;
    const char* from;
    // Covers the byte order and the sign: 300 is 0x012C and is stored as 2C 01, while -1 is stored
    // as FF FF.
    std::int16_t calls;
    const char* node;
    const char* bytes;  // all 56
  } cases[] = {
      {"17-character name padded, 18-character place kept", "ABCDEFGHIJKLMNOPQ",
       "Springfield, Ohio.", 300, "1",
       "ABCDEFGHIJKLMNOPQ{SP*1}10:4712/22Springfield, Ohio.N{2C}{01}Y2400{SP*1}1"},
      {"18-character name kept, 19-character place cut", "ABCDEFGHIJKLMNOPQR",
       "Springfield, Ohio!!", -1, "2",
       "ABCDEFGHIJKLMNOPQR10:4712/22Springfield, Ohio!N{FF}{FF}Y2400{SP*1}2"},
      {"19-character name cut, 17-character place padded", "ABCDEFGHIJKLMNOPQRS",
       "Springfield, Ohio", 0, "3",
       "ABCDEFGHIJKLMNOPQR10:4712/22Springfield, Ohio{SP*1}N{00}{00}Y2400{SP*1}3"},
      {"two-digit node stored as its first character", "JOHN DOE", "Akron, OH", 12, "12",
       "JOHN DOE{SP*10}10:4712/22Akron, OH{SP*9}N{0C}{00}Y2400{SP*1}1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CallerRecord r = Sample();
    r.Name = c.name;
    r.From = c.from;
    r.Calls = c.calls;
    r.Node = c.node;
    const std::string bytes = EncodeCallerRecord(r);
    EXPECT_EQ(bytes.size(), kCallerRecordLength);
    EXPECT_EQ(bytes, Bytes(c.bytes));

    const CallerRecord back = DecodeCallerRecord(bytes);
    EXPECT_EQ(back.Calls, c.calls);
    // Compares bytes rather than fields, because the decoded texts come back at full width: a
    // 19-character name returns as its first 18 characters and no longer equals c.name.
    EXPECT_EQ(EncodeCallerRecord(back), bytes);
  }
}

TEST(CallerRecordTest, DecodesEachFieldFromItsOffset) {
  // The tail "Y144002" has no separators: flag "Y", speed "14400", node "2". A five-digit speed
  // fills its field, so an offset that is off by one shows up in the node.
  const CallerRecord r =
      DecodeCallerRecord(Bytes("JANE ROE{SP*10}11:0912/22Columbus, OH{SP*6}N{2C}{01}Y144002"));
  EXPECT_EQ(r.Name, Bytes("JANE ROE{SP*10}"));
  EXPECT_EQ(r.LogOff, "11:09");
  EXPECT_EQ(r.Date, "12/22");
  EXPECT_EQ(r.From, Bytes("Columbus, OH{SP*6}"));
  EXPECT_EQ(r.New, "N");
  EXPECT_EQ(r.Calls, 300);
  EXPECT_EQ(r.DropCarrier, "Y");
  EXPECT_EQ(r.Baud, "14400");
  EXPECT_EQ(r.Node, "2");
}

// ShiftHistory fills slots beyond the end of a short file with zero bytes, so such records do
// reach the decoder. Their NULs must survive as text; turning them into spaces would change the
// file's bytes when the record is written back.
TEST(CallerRecordTest, NeverWrittenRecordDecodesAsNulTextAndZeroCalls) {
  const CallerRecord r = DecodeCallerRecord(std::string(kCallerRecordLength, '\0'));
  EXPECT_EQ(r.Name, Bytes("{00*18}"));
  EXPECT_EQ(r.LogOff, Bytes("{00*5}"));
  EXPECT_EQ(r.Date, Bytes("{00*5}"));
  EXPECT_EQ(r.From, Bytes("{00*18}"));
  EXPECT_EQ(r.New, Bytes("{00}"));
  EXPECT_EQ(r.Calls, 0);
  EXPECT_EQ(r.DropCarrier, Bytes("{00}"));
  EXPECT_EQ(r.Baud, Bytes("{00*5}"));
  EXPECT_EQ(r.Node, Bytes("{00}"));
  // Written back unchanged.
  EXPECT_EQ(EncodeCallerRecord(r), std::string(kCallerRecordLength, '\0'));
}

// The stripped length decides the form, but the leading spaces stay. For " 2400" the stripped text
// has four characters, so one space goes in front of the field as stored, which gives two spaces
// before the digits.
TEST(CallerRecordTest, SpeedCellForms) {
  static const struct {
    const char* stored;
    const char* ansi;
    const char* plain;
  } cases[] = {
      {"Local", "{ESC}[33mLocal", "Local"},
      {"2400{SP*1}", "{ESC}[33m 2400", " 2400"},
      {"300{SP*2}", "{ESC}[33m 300", " 300"},
      {"14400", "{ESC}[33m14400", "14400"},
      {" 2400", "{ESC}[33m  2400", "  2400"},
      {"{SP*5}", "{ESC}[33m", ""},                         // blank
      {"{00*5}", "{ESC}[33m{00*5}", "{00*5}"},             // NULs are not blank
      {"{1B}[2J{SP*1}", "{ESC}[33m {1B}[2J", " {1B}[2J"},  // caller bytes as stored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CallerRecord r = Sample();
    r.Baud = Bytes(c.stored);
    EXPECT_EQ(AnsiCells(r).Baud, Bytes(c.ansi));
    EXPECT_EQ(PlainCells(r).Baud, Bytes(c.plain));
  }
}

TEST(CallerRecordTest, FlagCellForms) {
  static const struct {
    const char* stored;
    const char* ansi;
    const char* plain;
  } cases[] = {
      {"Y", "{ESC}[37mY", "Y"},
      {"y", "{ESC}[37my", "{ESC}[37my"},  // only "{ESC}[37mY" loses the prefix
      {"N", "N", "N"},
      {" ", " ", " "},
      {"{00}", "{00}", "{00}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    CallerRecord r = Sample();
    r.New = Bytes(c.stored);
    // Both flags get the same stored byte, since one rule has to serve both cells.
    r.DropCarrier = Bytes(c.stored);
    const CallerCells ansi = AnsiCells(r);
    const CallerCells plain = PlainCells(r);
    EXPECT_EQ(ansi.New, Bytes(c.ansi));
    EXPECT_EQ(ansi.DropCarrier, Bytes(c.ansi));
    EXPECT_EQ(plain.New, Bytes(c.plain));
    EXPECT_EQ(plain.DropCarrier, Bytes(c.plain));
  }
}

// The screens sanitise only the caller part of a cell, so the split must put every
// system byte in the prefix and every stored byte after it.
TEST(CallerRecordTest, CellPartsKeepSystemPrefixApartFromCallerBytes) {
  static const struct {
    const char* what;
    const char* new_flag;
    const char* baud;
    bool ansi;
    const char* new_prefix;
    const char* new_stored;
    // The space in front of a short speed is the system's byte and so belongs to the prefix. For a
    // stored "2400 " the ANSI prefix is the colour sequence plus that space, the plain prefix is
    // the space alone, and the trailing stored space is in neither part.
    const char* baud_prefix;
    const char* baud_stored;
  } cases[] = {
      {"ansi Y, short speed", "Y", "2400 ", true, "{ESC}[37m", "Y", "{ESC}[33m ", "2400"},
      {"plain Y, short speed", "Y", "2400 ", false, "", "Y", " ", "2400"},
      {"ansi y, full speed", "y", "Local", true, "{ESC}[37m", "y", "{ESC}[33m", "Local"},
      {"plain y keeps white", "y", "Local", false, "{ESC}[37m", "y", "", "Local"},
      {"ansi N, blank speed", "N", "{SP*5}", true, "", "N", "{ESC}[33m", ""},
      {"plain N, blank speed", "N", "{SP*5}", false, "", "N", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CallerRecord r = Sample();
    r.New = Bytes(c.new_flag);
    r.Baud = Bytes(c.baud);
    // The same switch picks parts and joined texts, so both belong to one form when they are
    // compared below.
    const CallerCellParts parts = c.ansi ? AnsiCellParts(r) : PlainCellParts(r);
    const CallerCells joined = c.ansi ? AnsiCells(r) : PlainCells(r);
    EXPECT_EQ(parts.New.Prefix, Bytes(c.new_prefix));
    EXPECT_EQ(parts.New.Stored, Bytes(c.new_stored));
    EXPECT_EQ(parts.Baud.Prefix, Bytes(c.baud_prefix));
    EXPECT_EQ(parts.Baud.Stored, Bytes(c.baud_stored));
    // Ties the split to the joined cells: a byte lost or doubled between prefix and stored part
    // would show here.
    EXPECT_EQ(parts.New.Joined(), joined.New);
    EXPECT_EQ(parts.Baud.Joined(), joined.Baud);
  }
}

}  // namespace
}  // namespace quorvane::test
