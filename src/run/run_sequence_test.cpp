/*
 * Runs the whole program in a temporary BBS directory and compares the console, cell by cell, and
 * the files left behind with what is expected. BbsDir supplies the files and the run, Bytes spells
 * out frame characters, and ExpectText compares a text together with its colour. The first tests
 * look at the start screen, a table of cases then covers the runs that stop early, and the last
 * tests follow a known caller to the end. Rows and columns count from 1, and later texts may
 * overwrite earlier ones, so an expectation describes the screen as it stands when the run is
 * over.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"

namespace quorvane::test {
namespace {

// Checks that `text` stands from `column` of `row` on in `colour`, continuing on the
// next row where the console wraps it.
void ExpectText(const RunResult& r, int row, int column, const std::string& text, int colour) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Counts cells from the left edge of `row`, starting at 0. A text from column 2 has its 80th
    // character (i = 79) in cell 80, which is column 1 of the next row.
    int cell = column - 1 + static_cast<int>(i);
    int rr = row + cell / 80;
    int cc = cell % 80 + 1;
    // ASSERT leaves this function at the first wrong cell, so a shifted text gives one failure
    // instead of one for every character. The calling test goes on with its next check.
    ASSERT_EQ(r.console.At(rr, cc).byte, static_cast<unsigned char>(text[i]))
        << "row " << rr << " column " << cc << " of \"" << text << "\"";
    ASSERT_EQ(r.console.At(rr, cc).colour, colour) << "row " << rr << " column " << cc;
  }
}

TEST(StartupScreen, FrameBannerDateAndPleaseWait) {
  BbsDir dir;  // empty: the run ends at the configuration
  RunResult r = dir.Run();
  // Both strings fill the 80 columns exactly: 1 + 78 + 1 here, and 1 + 30 + 1 + 47 + 1 for the
  // split row, whose inner bar therefore stands in column 32.
  const std::string plain = Bytes("{BA}{SP*78}{BA}");
  const std::string split = Bytes("{BA}{SP*30}{BA}{SP*47}{BA}");
  const std::string frame[23] = {Bytes("{C9}{CD*78}{BB}"),
                                 plain,
                                 Bytes("{CC}{CD*30}{CB}{CD*47}{B9}"),
                                 split,
                                 split,
                                 split,
                                 split,
                                 split,
                                 split,
                                 split,
                                 split,
                                 split,
                                 split,
                                 Bytes("{CC}{CD*30}{CA}{CD*47}{B9}"),
                                 plain,
                                 Bytes("{CC}{CD*78}{B9}"),
                                 plain,
                                 plain,
                                 plain,
                                 plain,
                                 plain,
                                 plain,
                                 Bytes("{C8}{CD*78}{BC}")};
  // The frame, where no later text covers it (the missing-configuration message stands
  // on rows 20 and 21).
  for (int row = 1; row <= 23; ++row) {
    // The message has 90 characters and starts in column 2, so 79 of them end row 20 and the other
    // 11 run over the left edge of row 21.
    if (row == 20 || row == 21) continue;
    EXPECT_EQ(r.console.At(row, 1).byte, static_cast<unsigned char>(frame[row - 1][0])) << row;
    EXPECT_EQ(r.console.At(row, 1).colour, 1) << row;
    EXPECT_EQ(r.console.At(row, 80).byte, static_cast<unsigned char>(frame[row - 1][79])) << row;
  }
  // Whole rows are compared just where no text is written over the frame: the four horizontal
  // rules and the bottom edge.
  EXPECT_EQ(r.RowText(1), frame[0]);
  EXPECT_EQ(r.RowText(3), frame[2]);
  EXPECT_EQ(r.RowText(14), frame[13]);
  EXPECT_EQ(r.RowText(16), frame[15]);
  EXPECT_EQ(r.RowText(23), frame[22]);
  EXPECT_EQ(r.console.At(24, 1).byte, ' ');

  ExpectText(r, 2, 3, "Quorvane Bulletin Creator", 14);
  ExpectText(r, 2, 60, "Quorvane ver 3.00", 14);
  ExpectText(r, 15, 30, "Today is December 22,2026", 15);
  const char* banner[] = {
      "Last Callers, New Users and Event Screens",
      "Bulletins made fresh after every call.",
      "This software will make a bulletin of the",
      "last ten callers on your system. This is a",
      "Drop Carrier Notification, a New User Welcome",
      "Screen Maker, Last Ten New User Screen Maker",
      "and New User Notification System. It is not",
      "dependent on the Callers.log to keep the last",
      "ten caller/new users info as well!",
      "Made to run once by your BBS after each call",
  };
  // The ten lines fill rows 4 to 13, the split part of the frame, and start in column 33, the
  // first cell to the right of the inner bar.
  for (int i = 0; i < 10; ++i) ExpectText(r, 4 + i, 33, banner[i], 15);
  ExpectText(r, 17, 2, "Please wait..Quorvane is now working", 11);
}

TEST(StartupScreen, DayWithoutLeadingZero) {
  BbsDir dir;
  RunResult r = dir.Run(ClockReading{1994, 1, 5, 9, 0, 0, 0});
  // The text is 9 + 8 + 6 = 23 characters long and ends in column 52, so column 53 is the first
  // one that has to be blank.
  ExpectText(r, 15, 30, "Today is January 5,1994", 15);
  // The rest of the row keeps the frame's spaces.
  EXPECT_EQ(r.TextAt(15, 53, 3), "   ");
}

// The early ends of a run: what each shows, and that nothing is written.
struct EarlyEnd {
  const char* name;
  // Called after Setup has written the default files. Changes to `config` and `log` are written
  // back by the test, but a case that changes `drop` has to write Tribbs.sys itself.
  void (*prepare)(BbsDir& dir, ConfigLines& config, DropLines& drop, std::string& log);
  // Rows that a case doesn't list are not checked, so a line that matters has to be named here.
  std::vector<std::tuple<int, std::string, int>> lines;  // row, text from column 2, colour
};

// The log that Setup writes for each case. The test also compares with it to see whether a case
// has put another text in `log`.
const std::string kLog = KnownCallerEntry("JOHN DOE", TestLogDate(), 12);

void RemoveFile(BbsDir& dir, const char* name) { dir.Remove(name); }

const EarlyEnd kEarlyEnds[] = {
    {"no configuration",
     [](BbsDir& dir, ConfigLines&, DropLines&, std::string&) { RemoveFile(dir, "Quorvane.cfg"); },
     {{20,
       "ERROR...Quorvane.cfg is not in this directory please make sure it is here in the "
       "directory",
       20}}},
    {"configuration of 20 lines",
     [](BbsDir& dir, ConfigLines& config, DropLines&, std::string&) {
       std::string text = config.Text();
       // Index 21 is the last line, as the entries count from 1. Cutting its length and 2 more for
       // its CR LF leaves 20 complete lines.
       text.resize(text.size() - config[21].size() - 2);
       dir.Write("Quorvane.cfg", text);
     },
     {{20,
       "AN ERROR HAS OCCURED .....PLease make sure all files necessary are here and all paths "
       "are correct",
       20}}},
    {"no drop file",
     [](BbsDir& dir, ConfigLines&, DropLines&, std::string&) { RemoveFile(dir, "Tribbs.sys"); },
     {{20, "ERROR.....Tribbs.sys not found please make sure it is in this directory", 20}}},
    {"drop file of 18 lines",
     [](BbsDir& dir, ConfigLines&, DropLines& drop, std::string&) {
       std::string text = drop.Text();
       text.resize(text.size() - drop[19].size() - 2);
       dir.Write("Tribbs.sys", text);
     },
     {{20, "ERROR.....Tribbs.sys is incomplete please make sure it has all its lines", 20}}},
    {"excluded by name",
     [](BbsDir& dir, ConfigLines& config, DropLines&, std::string&) {
       config[16] = "yes";
       // The list and the flag are in lower case while the caller is JOHN DOE, so a match has to
       // ignore case, and the message shows the name as the list spells it.
       dir.Write("Qvexclud.txt", "SYSOP\r\njohn doe\r\n");
     },
     {{18, "Checking to see if last caller is one to be excluded", 11},
      {19, "john doe is a person in the exclude file", 11},
      {20, "Not updating screens!", 11}}},
    {"excluded by alias",
     [](BbsDir& dir, ConfigLines& config, DropLines&, std::string&) {
       config[16] = "YES";
       // The name has no line end behind it, so the last line of the list must count without one.
       dir.Write("Qvexclud.txt", "Jd");
     },
     {{19, "Jd is a person in the exclude file", 11}, {20, "Not updating screens!", 11}}},
    {"exclude list missing",
     [](BbsDir&, ConfigLines& config, DropLines&, std::string&) { config[16] = "YES"; },
     {{18, "Checking to see if last caller is one to be excluded", 11},
      {20, "ERROR....Exclude flag is on but Qvexclud.txt is missing please fix", 20}}},
    {"no calls today, exclude flag off",
     [](BbsDir&, ConfigLines&, DropLines&, std::string& log) {
       // The entry is the caller's own but from the day before, so it must not count as a call of
       // today.
       log = KnownCallerEntry("JOHN DOE", "12/21/26", 3);
     },
     {{18, "There have been no calls today", 11}}},
    {"no calls today, exclude flag on",
     [](BbsDir& dir, ConfigLines& config, DropLines&, std::string& log) {
       config[16] = "YES";
       dir.Write("Qvexclud.txt", "SYSOP\r\n");
       // Dated today, but for a longer name that begins with the caller's, so a comparison of the
       // first 8 characters alone would wrongly find a call.
       log = KnownCallerEntry("JOHN DOEX", TestLogDate(), 3);
     },
     {{18, "Checking to see if last caller is one to be excluded", 11},
      {19, "JOHN DOE is not in the qvexclud.txt", 11},
      {20, "There have been no calls today", 11}}},
    {"no callers.log",
     [](BbsDir& dir, ConfigLines&, DropLines&, std::string&) {
       RemoveFile(dir, "LOGS/callers.log");
     },
     {{20, "ERROR.....callers.log not found please check LogDir in your Quorvane.cfg", 20}}},
    {"LogDir missing",
     [](BbsDir&, ConfigLines& config, DropLines&, std::string&) { config[4] = "NOLOGS\\"; },
     {{20,
       "ERROR.....callers.log could not be read please check it and LogDir in your Quorvane.cfg",
       20}}},
    {"entry cut short by the end of the log",
     [](BbsDir&, ConfigLines&, DropLines&, std::string& log) {
       // The entry begins with today's date and the caller's name but stops before its closing
       // line.
       log = "JOHN DOE logged on at " + TestLogDate() +
             " 10:32 (node 1)\r\n   Connected at 2400 bps\r\n";
     },
     {{20,
       "ERROR.....callers.log could not be read please check it and LogDir in your Quorvane.cfg",
       20}}},
};

TEST(RunSequence, EarlyEndsShowTheirLinesAndWriteNothing) {
  for (const EarlyEnd& c : kEarlyEnds) {
    SCOPED_TRACE(c.name);
    BbsDir dir;
    ConfigLines config;
    DropLines drop;
    std::string log = kLog;
    dir.Setup(config, drop, log);
    c.prepare(dir, config, drop, log);
    // Written just when the file on disk is still the default one. A case that removed or
    // shortened the file itself would otherwise get a complete one back.
    if (dir.Exists("Quorvane.cfg") && dir.Read("Quorvane.cfg") == ConfigLines().Text()) {
      dir.Write("Quorvane.cfg", config.Text());
    }
    if (dir.Exists("LOGS/callers.log") && log != kLog) dir.Write("LOGS/callers.log", log);
    // Taken after the case's preparation, so that the comparison below sees the run's changes
    // alone.
    const auto before = dir.Snapshot();
    RunResult r = dir.Run();
    for (const auto& [row, text, colour] : c.lines) ExpectText(r, row, 2, text, colour);
    EXPECT_EQ(dir.Snapshot(), before);
    // An equal snapshot would also pass if these files had been there before the run, so their
    // absence is checked by name.
    EXPECT_FALSE(dir.Exists("Quorvane.dat"));
    EXPECT_FALSE(dir.Exists("Quorvane.lck"));
  }
}

TEST(RunSequence, KnownCallerEndsAfterTheTotalCallsLine) {
  BbsDir dir;
  dir.Setup(ConfigWith({{1, "Short BBS"}}), DropLines(), kLog);
  dir.Write("Qvexclud.txt", "SYSOP\r\n");
  RunResult r = dir.Run();
  ExpectText(r, 18, 2, "Done Making The Last Ten Callers Screen for Short BBS", 11);
  // ExpectText checks the colour of blanks too, so the 22 spaces must have been printed in colour
  // 11 and not merely be empty cells.
  ExpectText(r, 19, 2, "Total Calls today:  12 " + std::string(22, ' '), 11);
  // Nothing more: rows 20 to 22 keep the frame.
  for (int row = 20; row <= 22; ++row) EXPECT_EQ(r.RowText(row), Bytes("{BA}{SP*78}{BA}"));
}

TEST(RunSequence, DoneLineIsWrittenOverTheExcludeLine) {
  BbsDir dir;
  dir.Setup(ConfigWith({{1, "ABC"}, {16, "YES"}}), DropLines(), kLog);
  // An empty list is still a list: the run goes on, unlike the case in kEarlyEnds where the file
  // is missing.
  dir.Write("Qvexclud.txt", "");
  RunResult r = dir.Run();
  // 44 + 3 characters cover the first 47 of the 52 of the older line.
  ExpectText(r, 18, 2, "Done Making The Last Ten Callers Screen for ABCluded", 11);
  // The line is 45 characters long with its spaces and so wipes out the 35 of "JOHN DOE is not in
  // the qvexclud.txt" that stood on this row.
  ExpectText(r, 19, 2, "Total Calls today:  12 " + std::string(22, ' '), 11);
}

}  // namespace
}  // namespace quorvane::test
