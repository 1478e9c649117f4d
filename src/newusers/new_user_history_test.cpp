/*
 * Runs the program in a prepared BBS directory and checks what a call does to Quorvann.dat and to
 * the screens made from it. Setup takes the configuration, the drop file lines and the log entry,
 * older files are added where a case needs them, and after Run the files and the text at fixed
 * screen positions are read back.
 */
#include "newusers/new_user_history.h"

#include <gtest/gtest.h>

#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

// One stored record of 52 bytes: name at 0, place at 18, date at 36, log-off time at 41, speed at
// 46 and node at 51.
const std::string kNewUserRecord = Bytes("JOHN DOE{SP*10}Springfield{SP*7}12/2210:472400 1");
const std::string kDoneLine = "Done making Last Ten New Users Screen for Test BBS";

std::string Record(char fill) { return std::string(52, fill); }

TEST(NewUserHistory, ShiftsWithTheNewUserInFront) {
  static const struct {
    const char* name;
    bool exists;
    std::string before;
    // What must follow the new record: at least nine more, 9 * 52 = 468 bytes, so a missing or
    // empty file comes out at the full ten. With twelve records, old record 10 is the one lost and
    // the two behind it keep their place.
    std::string after_first;
  } cases[] = {
      {"missing", false, "", std::string(468, '\0')},
      {"empty", true, "", std::string(468, '\0')},
      {"100 bytes: record 2 is 48 bytes and four zeros", true, Record('a') + std::string(48, 'b'),
       Record('a') + std::string(48, 'b') + std::string(4, '\0') + std::string(364, '\0')},
      {"full: the oldest is gone", true, FilledRecords(52, 10), FilledRecords(52, 9)},
      {"twelve records: 11 and 12 unchanged", true, FilledRecords(52, 12),
       FilledRecords(52, 9) + FilledRecords(52, 2, 'k')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), NewUserEntry("JOHN DOE", TestLogDate(), 14));
    if (c.exists) dir.Write("Quorvann.dat", c.before);
    RunResult r = dir.Run();
    EXPECT_EQ(dir.Read("Quorvann.dat"), kNewUserRecord + c.after_first);
    EXPECT_EQ(r.TextAt(22, 2, kDoneLine.size()), kDoneLine);
  }
}

TEST(NewUserHistory, SpeedIsStoredWithoutTheSpacesAroundIt) {
  static const struct {
    const char* baud_rate;
    // Five characters, filled with spaces at the end. A rate of "0" is stored as Local, but an
    // empty one stays blank.
    const char* stored;
  } cases[] = {
      {"0", "Local"}, {"300", "300  "}, {"14400", "14400"}, {"", "     "}, {"  96", "96   "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.baud_rate);
    BbsDir dir;
    DropLines drop;
    drop[13] = c.baud_rate;
    dir.Setup(ConfigLines(), drop, NewUserEntry("JOHN DOE", TestLogDate(), 14));
    dir.Run();
    EXPECT_EQ(dir.Read("Quorvann.dat").substr(46, 5), c.stored);
  }
}

TEST(NewUserHistory, BaseNameOfNoneUpdatesTheHistoryOnly) {
  static const struct {
    const char* base;
    // Case is ignored but a space is not, so "NONE " is an ordinary base name and yields a screen
    // called "NONE .ans".
    bool none;
  } cases[] = {{"none", true}, {"None", true}, {"NONE", true}, {"NONE ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.base + "\"");
    BbsDir dir;
    ConfigLines config;
    config[18] = c.base;
    dir.Setup(config, DropLines(), NewUserEntry("JOHN DOE", TestLogDate(), 14));
    RunResult r = dir.Run();
    EXPECT_EQ(dir.Read("Quorvann.dat").substr(0, 52), kNewUserRecord);
    const std::string screen = std::string("SCREENS/") + c.base + ".ans";
    EXPECT_EQ(dir.Exists(screen), !c.none);
    if (c.none) {
      // Row 22 keeps the welcome RIP line.
      EXPECT_EQ(r.TextAt(22, 2, 11), "Done making");
      EXPECT_EQ(r.TextAt(22, 13, 8), " the Rip");
    } else {
      EXPECT_EQ(r.TextAt(22, 2, kDoneLine.size()), kDoneLine);
    }
  }
}

TEST(NewUserHistory, NoFlagOnStillShowsTheDoneLine) {
  BbsDir dir;
  ConfigLines config;
  // None of the three values reads YES, so no screen is written and an existing one is left as
  // found; the done line does not depend on the switches.
  config[19] = "Y";
  config[20] = "";
  config[21] = "no";
  dir.Setup(config, DropLines(), NewUserEntry("JOHN DOE", TestLogDate(), 14));
  dir.Write("SCREENS/LASTNEW.bbs", "kept");
  RunResult r = dir.Run();
  EXPECT_EQ(dir.Read("Quorvann.dat").substr(0, 52), kNewUserRecord);
  EXPECT_FALSE(dir.Exists("SCREENS/LASTNEW.ans"));
  EXPECT_FALSE(dir.Exists("SCREENS/LASTNEW.rip"));
  EXPECT_EQ(dir.Read("SCREENS/LASTNEW.bbs"), "kept");
  EXPECT_EQ(r.TextAt(22, 2, kDoneLine.size()), kDoneLine);
}

TEST(NewUserHistory, FailureRunsUnderTheHandlerOfTheEventBefore) {
  // A read-only screen of the new-users bulletin: the general message of the handler in
  // force, which is the same text for both events; the done line is not shown.
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), NewUserEntry("JOHN DOE", TestLogDate(), 14));
  // A directory under the screen's name makes its replacement fail. The history and the .ans
  // screen come earlier in the order and are already done, while the .rip after it is not reached.
  dir.MakeDir("SCREENS/LASTNEW.bbs");
  RunResult r = dir.Run();
  EXPECT_EQ(r.TextAt(20, 2, 68),
            "ERROR....Please make sure all paths in your Quorvane.cfg are correct");
  EXPECT_TRUE(dir.Exists("SCREENS/LASTNEW.ans"));
  EXPECT_FALSE(dir.Exists("SCREENS/LASTNEW.rip"));
  EXPECT_EQ(dir.Read("Quorvann.dat").substr(0, 52), kNewUserRecord);
}

TEST(NewUserHistory, KnownCallerLeavesItAlone) {
  BbsDir dir;
  dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 12));
  // Three bytes are less than a record, so a shift would show even here.
  dir.Write("Quorvann.dat", "old");
  dir.Run();
  EXPECT_EQ(dir.Read("Quorvann.dat"), "old");
  EXPECT_FALSE(dir.Exists("SCREENS/LASTNEW.ans"));
}

}  // namespace
}  // namespace quorvane::test
