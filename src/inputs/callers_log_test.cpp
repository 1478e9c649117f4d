#include "inputs/callers_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "common/caller_record.h"
#include "common/line_reader.h"
#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/byte_notation.h"
#include "tests/support/file_test.h"

namespace quorvane::test {
namespace {

// One log line with its CR LF.
std::string L(std::string_view line) { return std::string(line) + "\r\n"; }

// Exactly 40 asterisks end an entry. Lines of 39 or 41, or 40 with a trailing space, are expected
// not to, and CarrierScan and SeveralEntriesToday build those by hand with Repeat.
std::string Separator() { return Bytes("{2A*40}{0D}{0A}"); }

// The spacing matters to the search: one space between the name and "logged on at", then one
// character before the date. A case that needs a different spacing writes its own line with L
// instead of calling this.
std::string LogOn(std::string_view name, std::string_view date = TestLogDate()) {
  return L(std::string(name) + " logged on at " + std::string(date) + " 10:32 (node 1)");
}

// "Caller #" fills columns 1-8, so `count` starts at column 9.
std::string CountLine(std::string_view count) {
  // A count is normally padded to four characters: "  12" fills columns 9-12, and " today" then
  // starts in column 13, outside the columns read as the number.
  return L("Caller #" + std::string(count) + " today");
}

// Usually stands as the passed-over line. Should the scan take it for the count line by mistake,
// columns 9-12 hold "cted", which is no number, so the expected total would not come out.
const std::string kConnected = L("   Connected at 2400 bps");
const std::string kCarrier = L("   LOSS OF CARRIER DETECTED!");
// Three spaces and 27 characters of marker end at column 30, within the 32 columns in which the
// marker has to lie.
const std::string kFailedPassword = L("   Incorrect password attempt:");
// Four leading spaces put "NEW USER" in columns 5-12; with three it would not be recognised, as a
// case in EntryLayout shows.
const std::string kNewUserLine = L("    NEW USER application completed");
const std::string kSecurityLine = L("   Security level 10 assigned");
const std::string kLoggedOff = L("   Logged off at 10:47");

// A known caller: the second line is passed over, the third is the new-user test line
// and the count line at once.
std::string Known(std::string_view name, std::string_view count = "  12",
                  std::string_view date = TestLogDate()) {
  // kLoggedOff stands before the separator, so the carrier scan has lines to examine but no
  // carrier line among them, and the expected drop flag is "N" rather than "".
  return LogOn(name, date) + kConnected + CountLine(count) + L("   Read mail, 2 messages") +
         kLoggedOff + Separator();
}

// A caller whose carrier was lost: the carrier line stands right before the separator.
std::string Dropped(std::string_view name, std::string_view count = "  13") {
  return LogOn(name) + kConnected + CountLine(count) + kCarrier + Separator();
}

// A new user: "NEW USER" in columns 5-12 of the test line, the count two lines below.
std::string NewUser(std::string_view name, std::string_view count = "  14") {
  // kConnected is the passed-over line, kNewUserLine the test line, and kSecurityLine the one line
  // between the test line and the count.
  return LogOn(name) + kConnected + kNewUserLine + kSecurityLine + CountLine(count) + kLoggedOff +
         Separator();
}

// `failures` failed-password lines; with fewer than three the passed-over line follows.
std::string Failed(std::string_view name, int failures, std::string_view count = "     ") {
  // The default count is five spaces, which leaves columns 9-12 blank, so a call without a count
  // describes an entry that gives no number.
  std::string entry = LogOn(name);
  for (int i = 0; i < failures; ++i) entry += kFailedPassword;
  // After three failures the scan passes over no line. A kConnected added here would become the
  // test line and be read for the count, and the real count line would be missed.
  if (failures < 3) entry += kConnected;
  return entry + CountLine(count) + L("   Hung up after three bad passwords") + Separator();
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// What a scan should give. When `fails` is set the scan must throw, and Check looks at none of the
// other fields.
struct Outcome {
  bool fails;
  bool found;
  // Flags are held as the text FlagText gives: "Y", "N", or "" where the scan settled nothing, for
  // example when no entry was found.
  const char* new_user;
  const char* drop_carrier;
  // The number of entries today under the caller's name or alias, while total_calls is the running
  // count taken from the count lines.
  std::int64_t caller_calls;
  std::int64_t total_calls;
};

Outcome Found(const char* new_user, const char* drop_carrier, std::int64_t caller_calls,
              std::int64_t total_calls) {
  // The values fill Outcome in declaration order, so the two leading ones are `fails` and `found`.
  return {false, true, new_user, drop_carrier, caller_calls, total_calls};
}
// A log without an entry of the caller today is a normal result and not an error, which is why it
// is kept apart from kFails.
const Outcome kNotFound = {false, false, "", "", 0, 0};
// For logs that end in the middle of an entry of the caller: the scan needs a further line and
// there is none.
const Outcome kFails = {true, false, "", "", 0, 0};

// One row of a test table. `name` appears in failure messages through SCOPED_TRACE, so it should
// say what is special about the log.
struct ScanCase {
  const char* name;
  std::string log;
  std::string user;
  std::string alias;
  Outcome want;
};

// The name has eight characters and the alias two. The case that reads the date after the alias
// depends on this difference of six.
const char kJohn[] = "JOHN DOE";
const char kJohnAlias[] = "JD";

class CallersLogTest : public FileTest {
 protected:
  void Check(const ScanCase& c) {
    SCOPED_TRACE(c.name);
    WriteFile("callers.log", c.log);
    LineReader reader(InputFile(fs_, "callers.log"), "callers.log");
    if (c.want.fails) {
      try {
        ScanCallersLog(reader, c.user, c.alias, TestLogDate());
        ADD_FAILURE() << "the scan did not fail";
      } catch (const RunFailure& e) {
        EXPECT_EQ(e.kind(), FailureKind::kOther);
      }
      return;
    }
    LogScanResult got;
    try {
      got = ScanCallersLog(reader, c.user, c.alias, TestLogDate());
    } catch (const RunFailure& e) {
      ADD_FAILURE() << "the scan failed: " << e.what();
      return;
    }
    EXPECT_EQ(got.FoundAny, c.want.found);
    EXPECT_EQ(FlagText(got.NewUserFlag), c.want.new_user);
    EXPECT_EQ(FlagText(got.DropCarrierFlag), c.want.drop_carrier);
    EXPECT_EQ(got.CallerCallsToday, c.want.caller_calls);
    EXPECT_EQ(got.TotalCallsToday, c.want.total_calls);
  }
};

// Checks which line the scan takes for the count in each form of entry. In the case with the
// marker one column early, "NEW USER" begins in column 4, so the line is no new-user line and is
// read for the count itself. Its columns 9-12 hold "SER ", no number, so the total stays 0
// although a later line says 14. A fourth failed-password line gives 0 in the same way, its
// columns 9-12 holding "rect".
TEST_F(CallersLogTest, EntryLayout) {
  const ScanCase cases[] = {
      {"known caller", Known(kJohn), kJohn, kJohnAlias, Found("N", "N", 1, 12)},
      {"dropped carrier: carrier line right before the separator", Dropped("JANE ROE"), "JANE ROE",
       "JR", Found("N", "Y", 1, 13)},
      {"new user: count line two lines below the test line", NewUser("NEW CALLER"), "NEW CALLER",
       "NC", Found("Y", "N", 1, 14)},
      {"one failed password, then the passed-over line", Failed(kJohn, 1, "  12"), kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
      {"two failed passwords, then the passed-over line", Failed(kJohn, 2, "  12"), kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
      {"three failed passwords: no passed-over line", Failed(kJohn, 3, "  12"), kJohn, kJohnAlias,
       Found("N", "N", 1, 12)},
      {"three failed passwords, count line without a number", Failed(kJohn, 3), kJohn, kJohnAlias,
       Found("N", "N", 1, 0)},
      {"a fourth failed-password line is the test line",
       LogOn(kJohn) + kFailedPassword + kFailedPassword + kFailedPassword + kFailedPassword +
           CountLine("  12") + Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 0)},
      {"new user after one failed password",
       LogOn(kJohn) + kFailedPassword + kConnected + kNewUserLine + kSecurityLine +
           CountLine("  14") + Separator(),
       kJohn, kJohnAlias, Found("Y", "N", 1, 14)},
      {"new user after three failed passwords",
       LogOn(kJohn) + kFailedPassword + kFailedPassword + kFailedPassword + kNewUserLine +
           kSecurityLine + CountLine("  14") + Separator(),
       kJohn, kJohnAlias, Found("Y", "N", 1, 14)},
      {"new-user marker in lower case",
       LogOn(kJohn) + kConnected + L("    new user application completed") + kSecurityLine +
           CountLine("  14") + Separator(),
       kJohn, kJohnAlias, Found("Y", "N", 1, 14)},
      {"new-user marker one column early: the test line is the count line",
       LogOn(kJohn) + kConnected + L("   NEW USER application completed") + kSecurityLine +
           CountLine("  14") + Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 0)},
      {"known caller with NEW USER in columns 5-12 of a later line",
       LogOn(kJohn) + kConnected + CountLine("  12") + L("    NEW USER list viewed") + Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 12)},
      {"known caller with NEW USER in columns 5-12 of the passed-over line",
       LogOn(kJohn) + L("    NEW USER list viewed") + CountLine("  12") + Separator(), kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
  };
  for (const ScanCase& c : cases) Check(c);
}

// Covers the lines after the count line. The flag is "Y" when the separator directly follows a
// carrier line. Looking at the following line uses it up: of two carrier lines the second only
// serves as a line that is not the separator, and the result is "N". A carrier line that ends the
// log fails for want of that following line; with one more line and then the end, nothing is left
// to clear the flag and it stays "Y".
TEST_F(CallersLogTest, CarrierScan) {
  // Ends with the count line, so whatever a case appends is exactly what the carrier scan gets to
  // read.
  const std::string head = LogOn(kJohn) + kConnected + CountLine("  13");
  const ScanCase cases[] = {
      {"carrier line, another line, then the separator", head + kCarrier + kLoggedOff + Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 13)},
      {"carrier line in lower case with spaces around",
       head + L("  loss of carrier detected!   ") + Separator(), kJohn, kJohnAlias,
       Found("N", "Y", 1, 13)},
      {"carrier line with thousands of spaces around the marker",
       head + L(Repeat(' ', 5000) + "LOSS OF CARRIER DETECTED!" + Repeat(' ', 7000)) + Separator(),
       kJohn, kJohnAlias, Found("N", "Y", 1, 13)},
      {"carrier line with a tab is not a carrier line",
       head + L(Bytes("{09}LOSS OF CARRIER DETECTED!")) + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 13)},
      {"carrier marker with more text after it is not a carrier line",
       head + L("   LOSS OF CARRIER DETECTED! (node 2)") + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 13)},
      {"carrier marker without its last character is not a carrier line",
       head + L("   LOSS OF CARRIER DETECTED  ") + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 13)},
      {"two carrier lines: the line after the first is not the separator",
       head + kCarrier + kCarrier + Separator(), kJohn, kJohnAlias, Found("N", "N", 1, 13)},
      {"carrier line as the last line of the log", head + kCarrier, kJohn, kJohnAlias, kFails},
      {"carrier line, one more line, then the log ends", head + kCarrier + kLoggedOff, kJohn,
       kJohnAlias, Found("N", "Y", 1, 13)},
      {"carrier line, then 41 asterisks, then the separator",
       head + kCarrier + L(Repeat('*', 41)) + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 13)},
      {"carrier line, then 39 asterisks, then the separator",
       head + kCarrier + L(Repeat('*', 39)) + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 13)},
      {"separator with a trailing space is not a separator",
       head + kCarrier + L(Repeat('*', 40) + " ") + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 13)},
      {"separator with NUL bytes in it is a separator",
       head + kCarrier + Bytes("{2A*20}{00}{2A*20}{00}{0D}{0A}"), kJohn, kJohnAlias,
       Found("N", "Y", 1, 13)},
      {"log ends right after the count line: the carrier scan examines no line", head, kJohn,
       kJohnAlias, Found("N", "", 1, 13)},
      {"10 MB line among the remaining lines",
       head + L(Repeat('x', 10 << 20)) + kCarrier + Separator(), kJohn, kJohnAlias,
       Found("N", "Y", 1, 13)},
  };
  // The separator with NUL bytes passes because dropping them leaves 20 + 20 = 40 asterisks. The
  // long line has 10 << 20 = 10,485,760 characters, so line length must not be limited.
  for (const ScanCase& c : cases) Check(c);
}

// Shows how entries add up. Each entry adds one call, the flags come from the last entry, and the
// total keeps the highest count: 3, 7 and 9 give 3 calls and 9, while 12 then 9 stays 12. If the
// last entry has no line after its count, its carrier scan leaves the earlier "Y" in place. After
// 39 or 41 asterisks the entry has not ended, so the next log-on line is not counted and the total
// stays 12, yet the carrier line at its end still sets the flag.
TEST_F(CallersLogTest, SeveralEntriesToday) {
  const ScanCase cases[] = {
      {"three entries: flags of the last, the highest count",
       NewUser(kJohn, "   3") + Dropped(kJohn, "   7") + Known(kJohn, "   9"), kJohn, kJohnAlias,
       Found("N", "N", 3, 9)},
      {"the last entry is a new user who dropped carrier",
       Known(kJohn, "  12") + Known(kJohn, "  13") + LogOn(kJohn) + kConnected + kNewUserLine +
           kSecurityLine + CountLine("  14") + kCarrier + Separator(),
       kJohn, kJohnAlias, Found("Y", "Y", 3, 14)},
      {"a count of 12 then 9 stays 12", Known(kJohn, "  12") + Known(kJohn, "   9"), kJohn,
       kJohnAlias, Found("N", "N", 2, 12)},
      {"the last entry's carrier scan examines no line: the earlier flag stays",
       Dropped(kJohn, "  13") + LogOn(kJohn) + kConnected + CountLine("  15"), kJohn, kJohnAlias,
       Found("N", "Y", 2, 15)},
      {"a later entry without carrier line clears the flag",
       Dropped(kJohn, "  13") + Known(kJohn, "  15"), kJohn, kJohnAlias, Found("N", "N", 2, 15)},
      {"39 asterisks end no entry: the next entry is read as remaining lines",
       LogOn(kJohn) + kConnected + CountLine("  12") + L(Repeat('*', 39)) + Dropped(kJohn, "  13"),
       kJohn, kJohnAlias, Found("N", "Y", 1, 12)},
      {"41 asterisks end no entry: the next entry is read as remaining lines",
       LogOn(kJohn) + kConnected + CountLine("  12") + L(Repeat('*', 41)) + Dropped(kJohn, "  13"),
       kJohn, kJohnAlias, Found("N", "Y", 1, 12)},
      {"an entry cut short after a complete one", Known(kJohn, "  12") + LogOn(kJohn) + kConnected,
       kJohn, kJohnAlias, kFails},
  };
  for (const ScanCase& c : cases) Check(c);
}

// Checks which log-on lines belong to the caller. The name or alias must start the line in the
// same letter case, followed by " logged on at", any one character and the eight characters of the
// date. In the alias case, "JD logged on at " has 16 characters and six X's move the date to
// offset 22, just where it would stand after the eight-character name. A scan that measured by the
// name would wrongly find it. The last cases cut the log short after a matching log-on line, which
// fails.
TEST_F(CallersLogTest, SearchForTheCallersLogOnLines) {
  const ScanCase cases[] = {
      {"earlier days passed over",
       Known(kJohn, "  40", "12/21/26") + Known(kJohn, "  12") + Known(kJohn, "  50", "12/22/25"),
       kJohn, kJohnAlias, Found("N", "N", 1, 12)},
      {"only entries of earlier days", Known(kJohn, "  12", "12/21/26"), kJohn, kJohnAlias,
       kNotFound},
      {"other callers' entries do not count",
       Dropped("JANE ROE", "  13") + Known(kJohn, "  12") + NewUser("NEW CALLER", "  14"), kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
      {"log-on under the alias", Known("SPARKY", "  12"), kJohn, "SPARKY", Found("N", "N", 1, 12)},
      {"log-ons under the name and the alias both count",
       Known(kJohn, "  12") + Dropped("SPARKY", "  13"), kJohn, "SPARKY", Found("N", "Y", 2, 13)},
      {"the date is read after the alias, not after the user name",
       L("JD logged on at XXXXXX" + TestLogDate() + " 10:32") + kConnected + CountLine("  12") +
           Separator(),
       kJohn, kJohnAlias, kNotFound},
      {"a longer name that begins with the caller's", Known("JOHN DOEX"), kJohn, kJohnAlias,
       kNotFound},
      {"a name that only begins the line's name", Known(kJohn), "JOHN", "J", kNotFound},
      {"two spaces before the marker",
       L("JOHN DOE  logged on at " + TestLogDate()) + kConnected + CountLine("  12") + Separator(),
       kJohn, kJohnAlias, kNotFound},
      {"name in lower case not found", Known("john doe"), kJohn, kJohnAlias, kNotFound},
      {"name not at the start of the line",
       L(" " + std::string(kJohn) + " logged on at " + TestLogDate()) + kConnected +
           CountLine("  12") + Separator(),
       kJohn, kJohnAlias, kNotFound},
      {"the character after the marker is passed over",
       L("JOHN DOE logged on at-" + TestLogDate() + " 10:32") + kConnected + CountLine("  12") +
           Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 12)},
      {"log-on line too short to hold the date",
       L("JOHN DOE logged on at " + TestLogDate().substr(0, 7)) + kConnected + CountLine("  12") +
           Separator(),
       kJohn, kJohnAlias, kNotFound},
      {"empty log", "", kJohn, kJohnAlias, kNotFound},
      {"log of a Ctrl-Z only", Bytes("{1A}"), kJohn, kJohnAlias, kNotFound},
      {"log-on line as the last line of the log", LogOn(kJohn), kJohn, kJohnAlias, kFails},
      {"log ends after the passed-over line", LogOn(kJohn) + kConnected, kJohn, kJohnAlias, kFails},
      {"log ends after three failed passwords",
       LogOn(kJohn) + kFailedPassword + kFailedPassword + kFailedPassword, kJohn, kJohnAlias,
       kFails},
      {"log ends before a new user's count line",
       LogOn(kJohn) + kConnected + kNewUserLine + kSecurityLine, kJohn, kJohnAlias, kFails},
  };
  for (const ScanCase& c : cases) Check(c);
}

// Covers how the total follows the count lines. A missing number or a 0 raises a total already
// above 0 by one, and a lower number leaves it alone: 12, blank, 9 gives 12, 13, 13. A total of 0
// is not raised, nor is one after three failed passwords. Only columns 9-12 are read, so "
// 1234567" counts as 12, and the short line "Caller # 7" still gives 7.
TEST_F(CallersLogTest, CountLine) {
  const ScanCase cases[] = {
      {"no number, only entry: the total stays 0", Known(kJohn, "    "), kJohn, kJohnAlias,
       Found("N", "N", 1, 0)},
      {"no number twice: the total stays 0", Known(kJohn, "    ") + Known(kJohn, "    "), kJohn,
       kJohnAlias, Found("N", "N", 2, 0)},
      {"no number after a count: raised by one", Known(kJohn, "  12") + Known(kJohn, "    "), kJohn,
       kJohnAlias, Found("N", "N", 2, 13)},
      {"a count of 0 after a count: raised by one", Known(kJohn, "  12") + Known(kJohn, "   0"),
       kJohn, kJohnAlias, Found("N", "N", 2, 13)},
      {"raised once per entry without a number",
       Known(kJohn, "  12") + Known(kJohn, "    ") + Known(kJohn, "    "), kJohn, kJohnAlias,
       Found("N", "N", 3, 14)},
      {"raised, then a lower count",
       Known(kJohn, "  12") + Known(kJohn, "    ") + Known(kJohn, "   9"), kJohn, kJohnAlias,
       Found("N", "N", 3, 13)},
      {"three failed passwords without a number: not raised",
       Known(kJohn, "  12") + Failed(kJohn, 3), kJohn, kJohnAlias, Found("N", "N", 2, 12)},
      {"one failed password without a number: raised", Known(kJohn, "  12") + Failed(kJohn, 1),
       kJohn, kJohnAlias, Found("N", "N", 2, 13)},
      {"only columns 9-12 count", Known(kJohn, "  1234567"), kJohn, kJohnAlias,
       Found("N", "N", 1, 12)},
      {"count line shorter than 12 characters",
       LogOn(kJohn) + kConnected + L("Caller # 7") + Separator(), kJohn, kJohnAlias,
       Found("N", "N", 1, 7)},
      {"count with a fraction", Known(kJohn, "12.9"), kJohn, kJohnAlias, Found("N", "N", 1, 12)},
  };
  for (const ScanCase& c : cases) Check(c);
}

TEST_F(CallersLogTest, FailedPasswordLine) {
  // With 27 characters the marker ends exactly at column 32 after five spaces; a sixth space
  // pushes its colon to column 33. Without leading spaces, " letm" of the text after it falls
  // within the 32 columns and spoils the match.
  const std::string marker = "INCORRECT PASSWORD ATTEMPT:";
  // Makes a wrong decision visible. If an ordinary line were taken for a failed password, the
  // count line would be passed over and kLoggedOff read in its place; its columns 9-12 hold "d
  // of", so the total would be 0 and not 12.
  const std::string tail = CountLine("  12") + kLoggedOff + Separator();
  const ScanCase cases[] = {
      // Taken as a failed password, the line is followed by the passed-over line and the
      // count line; taken as anything else, it is itself the passed-over line.
      {"leading spaces and trailing text beyond column 32",
       LogOn(kJohn) + L("     " + marker + "letmein") + kConnected + tail, kJohn, kJohnAlias,
       Found("N", "N", 1, 12)},
      {"a password right after the marker", LogOn(kJohn) + L(marker + " letmein") + tail, kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
      {"the marker pushed past column 32", LogOn(kJohn) + L(Repeat(' ', 6) + marker) + tail, kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
      {"mixed letter case and trailing spaces",
       LogOn(kJohn) + L("   incorrect Password ATTEMPT:   ") + kConnected + tail, kJohn, kJohnAlias,
       Found("N", "N", 1, 12)},
      {"a tab before the marker", LogOn(kJohn) + L(Bytes("{09}") + marker) + tail, kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
  };
  for (const ScanCase& c : cases) Check(c);
}

// Holds the reading rules for odd bytes: NUL bytes vanish before columns are counted, Ctrl-Z ends
// the log wherever it stands, and a lone LF is part of a line. In the count line with two NUL
// bytes, dropping them moves "  12" back into columns 9-12.
TEST_F(CallersLogTest, BytesAFastScannerGetsWrong) {
  // Paired with the same name plus one "A", so that a comparison which stops early on long names
  // would be noticed.
  const std::string long_name = Repeat('A', 5000);
  const ScanCase cases[] = {
      {"NUL bytes inside the log-on line",
       Bytes("JOHN{00} DOE logged on{00} at 12/2{00}2/26 10:32{0D}{0A}") + kConnected +
           CountLine("  12") + Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 12)},
      {"NUL bytes inside the count line",
       LogOn(kJohn) + kConnected + Bytes("Caller #{00}{00}  12 today{0D}{0A}") + Separator(), kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
      {"NUL bytes inside the new-user test line",
       LogOn(kJohn) + kConnected + Bytes("{SP*4}NEW{00} USER{0D}{0A}") + kSecurityLine +
           CountLine("  14") + Separator(),
       kJohn, kJohnAlias, Found("Y", "N", 1, 14)},
      {"Ctrl-Z between entries ends the log",
       Known(kJohn, "  12") + Bytes("{1A}") + Known(kJohn, "  13"), kJohn, kJohnAlias,
       Found("N", "N", 1, 12)},
      {"Ctrl-Z before the caller's only entry", Dropped("JANE ROE") + Bytes("{1A}") + Known(kJohn),
       kJohn, kJohnAlias, kNotFound},
      {"Ctrl-Z inside an entry cuts it short",
       LogOn(kJohn) + kConnected + Bytes("{1A}") + CountLine("  12") + Separator(), kJohn,
       kJohnAlias, kFails},
      {"a name of 5000 characters", Known(long_name), long_name, kJohnAlias,
       Found("N", "N", 1, 12)},
      {"a name one character longer than one of 5000", Known(long_name + "A"), long_name,
       kJohnAlias, kNotFound},
      {"lone LF inside lines",
       L(Bytes("JOHN DOE logged on at ") + TestLogDate() + Bytes(" 10:32{0A}(node 1)")) +
           L(Bytes("   Connected{0A}at 2400 bps")) + CountLine("  12") +
           L(Bytes("   Read{0A}mail")) + Separator(),
       kJohn, kJohnAlias, Found("N", "N", 1, 12)},
      {"a log with LF-only line breaks is one line",
       [] {
         // The whole entry becomes a single line that still begins with a matching log-on text and
         // date. The scan therefore finds the caller and fails when it asks for the next line.
         std::string log = Known(kJohn);
         // Each pass turns one CR LF into LF and creates no new pair, so the loop ends once find
         // returns npos.
         for (size_t at; (at = log.find("\r\n")) != std::string::npos;) log.replace(at, 2, "\n");
         return log;
       }(),
       kJohn, kJohnAlias, kFails},
      {"a 10 MB line before the caller's entry", L(Repeat('x', 10 << 20)) + Known(kJohn), kJohn,
       kJohnAlias, Found("N", "N", 1, 12)},
  };
  for (const ScanCase& c : cases) Check(c);
}

}  // namespace
}  // namespace quorvane::test
