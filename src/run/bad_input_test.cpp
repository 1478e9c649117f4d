// Hostile and broken inputs in every file a run reads: each ends the way its phase says,
// and nothing already stored is lost.
#include <gtest/gtest.h>

#include <random>

#include "run/run_sequence.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

// The texts are compared byte for byte with the screen, so their odd spelling and dots must stay
// as they are.
const std::string kConfigOther =
    "AN ERROR HAS OCCURED .....PLease make sure all files necessary are here and all paths are "
    "correct";
const std::string kDropOther =
    "ERROR.....Tribbs.sys is incomplete please make sure it has all its lines";
const std::string kExcludeOther =
    "ERROR.....Please make sure all paths and information is coorect in your Quorvane.cfg file";
const std::string kLogOther =
    "ERROR.....callers.log could not be read please check it and LogDir in your Quorvane.cfg";
const std::string kPathsOther =
    "ERROR....Please make sure all paths in your Quorvane.cfg are correct";
const std::string kNoCalls = "There have been no calls today";
const std::string kDone = "Done Making The Last Ten Callers Screen for Test BBS";

// The same size and seed give the same bytes on every run, so a failure can be repeated.
std::string Garbage(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// The text a run shows from column 2 of `row` on, joined with the next row (a long
// message wraps).
std::string Shown(const RunResult& r, int row) {
  // Only the first row loses its column 1; the wrapped part is taken from column 1 of the next
  // row. kConfigOther, at 97 characters, needs both.
  return r.RowText(row).substr(1) + r.RowText(row + 1);
}

// One input to spoil and the outcome expected. With `as_directory` set, `content` is not used.
struct HostileCase {
  const char* name;
  const char* file;  // the file replaced (relative to the BBS directory)
  std::string content;
  bool as_directory;
  int row;               // where the expected text starts (column 2)
  std::string shown;     // what stands there
  bool history_written;  // whether the run got as far as replacing Quorvane.dat
};

// 52,428,800 bytes with no line end, so a reader meets the end of the file before the end of the
// line.
const std::string kBigLine(50u << 20, 'A');

// Errors are expected on row 20 and the no-calls message on row 18. Where valid text follows a
// Ctrl-Z, the run must treat the file as ending there. A log without a matching log-on line just
// means no calls, but the entry cut off after its carrier line is an error: ScanCallersLog reads
// one more line there. Only the last two cases fail after Quorvane.dat has been replaced.
std::vector<HostileCase> Cases() {
  return {
      {"config empty", "Quorvane.cfg", "", false, 20, kConfigOther, false},
      {"config one 50 MB line", "Quorvane.cfg", kBigLine, false, 20, kConfigOther, false},
      {"config NUL only", "Quorvane.cfg", std::string(100, '\0'), false, 20, kConfigOther, false},
      {"config Ctrl-Z first", "Quorvane.cfg", "\x1a" + ConfigLines().Text(), false, 20,
       kConfigOther, false},
      {"config garbage", "Quorvane.cfg", Garbage(4096, 1), false, 20, kConfigOther, false},
      {"config is a directory", "Quorvane.cfg", "", true, 20, kConfigOther, false},
      {"drop file empty", "Tribbs.sys", "", false, 20, kDropOther, false},
      {"drop file one 50 MB line", "Tribbs.sys", kBigLine, false, 20, kDropOther, false},
      {"drop file Ctrl-Z in the middle", "Tribbs.sys",
       "12\r\nJOHN DOE\r\n\x1a" + DropLines().Text(), false, 20, kDropOther, false},
      {"drop file garbage", "Tribbs.sys", Garbage(4096, 2), false, 20, kDropOther, false},
      {"drop file is a directory", "Tribbs.sys", "", true, 20, kDropOther, false},
      {"log empty", "LOGS/callers.log", "", false, 18, kNoCalls, false},
      {"log one 50 MB line", "LOGS/callers.log", kBigLine, false, 18, kNoCalls, false},
      {"log NUL only", "LOGS/callers.log", std::string(1000, '\0'), false, 18, kNoCalls, false},
      {"log Ctrl-Z first", "LOGS/callers.log",
       "\x1a" + KnownCallerEntry("JOHN DOE", TestLogDate(), 5), false, 18, kNoCalls, false},
      {"log garbage", "LOGS/callers.log", Garbage(1 << 20, 3), false, 18, kNoCalls, false},
      {"log ends inside an entry", "LOGS/callers.log",
       "JOHN DOE logged on at " + TestLogDate() +
           " 10:32\r\n   Connected at 2400 bps\r\nCaller #   5\r\n"
           "   LOSS OF CARRIER DETECTED!\r\n",
       false, 20, kLogOther, false},
      {"log is a directory", "LOGS/callers.log", "", true, 20, kLogOther, false},
      {"history is a directory", "Quorvane.dat", "", true, 20, kPathsOther, false},
      {"template is a directory", "TEMPLATE/WELCOME.ANS", "", true, 20, kPathsOther, true},
      {"new-user history is a directory", "Quorvann.dat", "", true, 20, kPathsOther, true},
  };
}

// Each case starts from a complete working setup in a directory of its own and spoils one file, so
// the outcome can be put down to that file.
TEST(BadInput, EachEndsAsItsPhaseSaysAndNothingStoredIsLost) {
  for (const HostileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), NewUserEntry("JOHN DOE", TestLogDate(), 14));
    // 619 bytes: eleven records of 56 bytes and a tail of 3, which is no whole record.
    const std::string old_history = std::string(56 * 11, 'h') + "odd";
    if (std::string(c.file) != "Quorvane.dat") dir.Write("Quorvane.dat", old_history);
    // The file has to go first, since a directory cannot be made under a name in use.
    if (c.as_directory) {
      dir.Remove(c.file);
      dir.MakeDir(c.file);
    } else {
      dir.Write(c.file, c.content);
    }
    RunResult r = dir.Run();
    // Cut to the expected length, so what follows the message on the two rows does not matter.
    EXPECT_EQ(Shown(r, c.row).substr(0, c.shown.size()), c.shown);
    EXPECT_EQ(r.ColourAt(c.row, 2), c.shown == kNoCalls ? 11 : 20);
    // In the case left out, Quorvane.dat is a directory and has no bytes to compare.
    if (std::string(c.file) != "Quorvane.dat") {
      const std::string history = dir.Read("Quorvane.dat");
      if (c.history_written) {
        // Shifted by one, the eleventh record and the odd tail carried over.
        EXPECT_EQ(history.size(), old_history.size());
        // Old records one to nine move from bytes 0-503 to 56-559, behind the new record. The old
        // tenth, at 504-559, drops out.
        EXPECT_EQ(history.substr(56, 9 * 56), old_history.substr(0, 9 * 56));
        // Bytes 560 to 618 keep their place: the eleventh record and the 3-byte tail.
        EXPECT_EQ(history.substr(560), old_history.substr(560));
      } else {
        EXPECT_EQ(history, old_history);
      }
    }
    // Holds for failed runs too: no temporary file of a replacement may stay behind.
    for (const auto& [name, content] : dir.Snapshot()) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

// The lengths lie one byte either side of one record (56) and of ten (560), with 1 and 5003 as a
// tiny and a long file.
TEST(BadInput, HistoryOfRandomBytesAndOddLengthIsShiftedByteForByte) {
  for (size_t length :
       {size_t{1}, size_t{55}, size_t{57}, size_t{559}, size_t{561}, size_t{5003}}) {
    SCOPED_TRACE(length);
    BbsDir dir;
    dir.Setup(ConfigLines(), DropLines(), KnownCallerEntry("JOHN DOE", TestLogDate(), 5));
    const std::string old_history = Garbage(length, static_cast<unsigned>(length));
    dir.Write("Quorvane.dat", old_history);
    RunResult r = dir.Run();
    EXPECT_EQ(r.TextAt(18, 2, kDone.size()), kDone);
    std::string padded = old_history;
    // A short history counts as filled with zero bytes up to nine records. With length 1, the old
    // byte lands at 56 and bytes 57 to 559 are zero.
    if (padded.size() < 504) padded.resize(504, '\0');
    const std::string history = dir.Read("Quorvane.dat");
    // Fatal on a mismatch, because substr throws when its start lies past the end of a shorter
    // file.
    ASSERT_EQ(history.size(), std::max<size_t>(560, length));
    EXPECT_EQ(history.substr(56, 504), padded.substr(0, 504));
    // With length 561 this is the single byte at 560, which must not move.
    if (length > 560) {
      EXPECT_EQ(history.substr(560), old_history.substr(560));
    }
  }
}

// The caller's text must be stored unchanged, yet reach the screens with control bytes replaced
// and, in the .rip files, with RIP's special characters escaped.
TEST(BadInput, CallerTextWithControlBytesAndRipCharactersInEveryField) {
  BbsDir dir;
  DropLines drop;
  drop[1] = "7";
  drop[2] = "A|1K|#\\!\x1b[2J";
  drop[9] = "C:\\DOS|x!\x01\x02";
  drop[11] = "|";
  drop[13] = "\\\x1b";
  drop[19] = "\x1b[0m";
  // The log entry carries the same name as the drop file, or the scan would not find the caller.
  // It is a new user's entry so that the LASTNEW screens are made as well.
  dir.Setup(ConfigLines(), drop, NewUserEntry(drop[2], TestLogDate(), 14));
  RunResult r = dir.Run();
  // 41 is the length of the expected text, which stops before the board's name.
  EXPECT_EQ(r.TextAt(22, 2, 41), "Done making Last Ten New Users Screen for");
  // The stored record keeps the caller's bytes.
  EXPECT_EQ(dir.Read("Quorvane.dat").substr(0, 12), "A|1K|#\\!\x1b[2J");
  for (const char* screen :
       {"SCREENS/LASTTEN.ans", "SCREENS/LASTTEN.bbs", "SCREENS/LASTTEN.rip", "SCREENS/LASTNEW.ans",
        "SCREENS/LASTNEW.bbs", "SCREENS/LASTNEW.rip", "SCREENS/SYSOP.ans", "SCREENS/SYSOP.bbs"}) {
    SCOPED_TRACE(screen);
    const std::string text = dir.Read(screen);
    EXPECT_EQ(text.find("\x1b[2J", 20), std::string::npos);  // only the file's own clear
    EXPECT_EQ(text.find('\x01'), std::string::npos);
    EXPECT_EQ(text.find('\x02'), std::string::npos);
  }
  const std::string rip = dir.Read("SCREENS/LASTTEN.rip");
  EXPECT_NE(rip.find("A\\|1K\\|#\\\\\\!?[2J"), std::string::npos);
  EXPECT_NE(rip.find("C:\\\\DOS\\|x\\!??"), std::string::npos);
  const std::string rip_new = dir.Read("SCREENS/LASTNEW.rip");
  EXPECT_NE(rip_new.find("A\\|1K\\|#\\\\\\!?[2J"), std::string::npos);
  EXPECT_NE(dir.Read("SCREENS/LASTTEN.bbs").find("A|1K|#\\!?[2J"), std::string::npos);
  // The value set in drop[19], its escape byte replaced and the rest of the sequence left as text.
  EXPECT_NE(dir.Read("SCREENS/SYSOP.bbs").find("User Alias:   ?[0m\r\n"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::test
