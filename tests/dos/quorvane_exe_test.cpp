// QUORVANE.EXE, the program for DOS itself, in Debian's dosbox with no display and no host
// program: the example day (examples/bbs) played call by call, each at the time it ended,
// is the native day played by direct runs at the same times, file for file and byte for
// byte (names without letter case: DOS has none, and DOSBox makes new names upper case),
// and each run's redirected standard output is the native text snapshot in CP437 with
// CR LF line ends. The date comes from a libfaketime clock that DOSBox starts on; the time
// of day from SETTICKS.COM (tests/dos/SETTICKS.ASM), which sets the BIOS's tick count,
// since DOSBox ignores DOS's call to set the time. A screen is read back from video memory
// by SCRDUMP.COM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "app/command_line.h"
#include "check/setup_check.h"
#include "common/text_sink.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/dos/dosbox_support.h"
#include "tests/support/bbs_dir.h"

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;

// The example's calls are dated 12/22/26: DOSBox starts on that day.
constexpr const char* kDayStart = "@2026-12-22 07:00:00";

// Runs `batch` (DOS lines) in dosbox with drives C: and D:, C: current, on a libfaketime
// clock ticking from `start`; `cputype` as DOSBox names it, `dos_settings` more lines of
// its [dos] section ("xms=false\n"). Fails the test when dosbox had to be killed (as it
// would be where DOS waited for a key).
void RunDosBox(const fs::path& work, const fs::path& c, const fs::path& d,
               const std::vector<std::string>& batch, const std::string& cputype = "auto",
               const std::string& start = kDayStart, const std::string& dos_settings = "",
               std::chrono::seconds limit = std::chrono::seconds(600)) {
  WriteBatch(d / "RUN.BAT", batch);
  DosBoxMachine machine;
  machine.cputype = cputype;
  machine.dos_settings = dos_settings;
  WriteFile(work / "dosbox.conf",
            DosBoxConfiguration(machine, "mount c \"" + c.string() + "\"\nmount d \"" +
                                             d.string() + "\"\nc:\ncall D:\\RUN.BAT\nexit\n"));
  std::vector<std::string> environment = DosBoxEnvironment(work);
  environment.push_back(std::string("LD_PRELOAD=") + QUORVANE_LIBFAKETIME);
  environment.push_back(std::string("FAKETIME=") + start);
  environment.push_back("FAKETIME_DONT_FAKE_MONOTONIC=1");
  Child dosbox = Start({QUORVANE_DOSBOX, "-conf", (work / "dosbox.conf").string()}, work,
                       environment, work / "dosbox.log");
  ASSERT_GT(dosbox.pid, 0) << "dosbox cannot be started";
  bool killed = false;
  WaitWithin(dosbox, limit, &killed);
  ASSERT_FALSE(killed) << "dosbox was killed; its log:\n" << ReadFile(work / "dosbox.log");
}

// A native run in `folder` at `time` (HH:MM:00) of the example's day; its console.
Console NativeRun(const fs::path& folder, const std::string& time) {
  return DirectRun(folder, At(kExampleDay, time));
}

// UTF-8 text as DOS writes it: each glyph its CP437 byte, CR LF line ends. A glyph CP437
// has no byte for fails the test.
std::string AsDosText(const std::string& text) {
  std::map<std::string, char> byte_of;
  for (int b = 255; b >= 1; --b) byte_of[std::string(Cp437Glyph(static_cast<unsigned char>(b)))] = static_cast<char>(b);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string glyph = text.substr(i, n);
    i += n;
    if (glyph == "\n") {
      out += "\r\n";
    } else {
      EXPECT_EQ(byte_of.count(glyph), 1u) << "no CP437 byte for " << glyph;
      out += byte_of[glyph];
    }
  }
  return out;
}

// What the native program prints when its standard output is not a terminal (the
// console's snapshot), as DOS has it.
std::string DosSnapshot(const Console& console) { return AsDosText(console.Snapshot()); }

// Fails the test when dosbox, libfaketime or QUORVANE.EXE is missing.
void NeedTools() {
  NeedDosBox();
  ASSERT_TRUE(fs::exists(QUORVANE_LIBFAKETIME)) << "libfaketime is not installed (Debian: faketime)";
  ASSERT_TRUE(fs::exists(QUORVANE_DOS_EXE)) << QUORVANE_DOS_EXE << " is not built (make dos)";
}

class QuorvaneExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = MakeTemporaryDirectory("qv-exe");
    d_ = work_ / "d";
    fs::create_directories(d_);
    fs::copy_file(QUORVANE_DOS_EXE, d_ / "QUORVANE.EXE");
    fs::copy_file(QUORVANE_SETTICKS, d_ / "SETTICKS.COM");
    fs::copy_file(QUORVANE_SCRDUMP, d_ / "SCRDUMP.COM");
    fs::copy_file(QUORVANE_BREAKAT, d_ / "BREAKAT.COM");
  }
  void TearDown() override { RemoveDirectoryTree(work_.string()); }
  fs::path work_;
  fs::path d_;  // drive D: the program, the tools, the calls and what the runs wrote
};

TEST_F(QuorvaneExeTest, ExampleDayInDosIsTheNativeDayFileForFileAndOutputForOutput) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  ASSERT_GE(calls.size(), 10u);

  // The native day: each call's drop file and log entry put in place, then a run at its
  // time. The last call's screen is shown on DOS's screen, not redirected.
  const fs::path native = work_ / "native";
  CopyExampleBbs(native);
  std::vector<std::string> outputs;
  std::string last_screen;
  for (const Call& call : calls) {
    PutCallInPlace(native, call);
    const Console console = NativeRun(native, call.time);
    outputs.push_back(DosSnapshot(console));
    last_screen = VideoMemory(console);
  }

  // The day in DOS: the BBS on C:, the rest on D:.
  const fs::path c = work_ / "c";
  CopyExampleBbs(c);
  std::vector<std::string> batch = {"@ECHO OFF"};
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string tag = "C" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    fs::create_directories(d_ / tag);
    fs::copy_file(calls[i].folder / "Tribbs.sys", d_ / tag / "TRIBBS.SYS");
    fs::copy_file(calls[i].folder / "entry.log", d_ / tag / "ENTRY.LOG");
    batch.push_back("COPY D:\\" + tag + "\\TRIBBS.SYS C:\\TRIBBS.SYS >NUL");
    batch.push_back("TYPE D:\\" + tag + "\\ENTRY.LOG >>C:\\LOGS\\CALLERS.LOG");
    batch.push_back("D:\\SETTICKS " + calls[i].time);
    if (i + 1 < calls.size()) {
      batch.push_back("D:\\QUORVANE.EXE >D:\\" + tag + ".OUT");
    } else {
      batch.push_back("D:\\QUORVANE.EXE");
      batch.push_back("D:\\SCRDUMP D:\\LAST.SCR");
    }
    for (const std::string& line : RecordErrorlevel(tag, "D:\\LEVELS.TXT")) batch.push_back(line);
  }
  RunDosBox(work_, c, d_, batch);

  const auto levels = Errorlevels(d_ / "LEVELS.TXT");
  EXPECT_EQ(levels.size(), calls.size()) << ReadFile(d_ / "LEVELS.TXT");
  for (const auto& [tag, level] : levels) EXPECT_EQ(level, "0") << tag;

  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    const std::string tag = "C" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    EXPECT_EQ(ReadFile(d_ / (tag + ".OUT")), outputs[i]) << calls[i].name;
  }
  const std::string shown = ReadFile(d_ / "LAST.SCR");
  EXPECT_EQ(shown, last_screen) << ScreenDifference(shown, last_screen);

  const auto dos_files = FilesBelowAnyCase(c);
  const auto native_files = FilesBelowAnyCase(native);
  EXPECT_EQ(dos_files.size(), native_files.size());
  for (const auto& [name, bytes] : native_files) {
    const auto found = dos_files.find(name);
    if (found == dos_files.end()) {
      ADD_FAILURE() << name << " is missing from the day in DOS";
      continue;
    }
    EXPECT_TRUE(found->second == bytes) << name << " differs";
  }
  for (const auto& [name, bytes] : dos_files) {
    EXPECT_EQ(native_files.count(name), 1u) << name << " is not in the native day";
  }
}

// `bytes` with the seconds of each notice's "Time of Call: HH:MM:SS" as "ss".
std::string WithoutCallSeconds(std::string bytes) {
  const std::string label = "Time of Call: ";
  for (size_t at = bytes.find(label); at != std::string::npos; at = bytes.find(label, at + 1)) {
    // The first HH:MM:SS after the label (in ANSI, colour codes come between).
    for (size_t p = at + label.size(); p + 8 <= bytes.size() && p < at + label.size() + 24; ++p) {
      if (bytes[p + 2] == ':' && bytes[p + 5] == ':' && std::isdigit(static_cast<unsigned char>(bytes[p])) &&
          std::isdigit(static_cast<unsigned char>(bytes[p + 6]))) {
        bytes.replace(p + 6, 2, "ss");
        break;
      }
    }
  }
  return bytes;
}

// Every file of the native BBS is in the DOS one with the same bytes, and no other; with
// `seconds_aside`, the seconds of the notices' times of call left out (a second run in DOS
// comes a second or two after the first).
void ExpectSameFiles(const fs::path& dos, const fs::path& native, bool seconds_aside = false) {
  const auto dos_files = FilesBelowAnyCase(dos);
  const auto native_files = FilesBelowAnyCase(native);
  EXPECT_EQ(dos_files.size(), native_files.size());
  for (const auto& [name, bytes] : native_files) {
    const auto found = dos_files.find(name);
    EXPECT_TRUE(found != dos_files.end() &&
                (seconds_aside ? WithoutCallSeconds(found->second) == WithoutCallSeconds(bytes)
                               : found->second == bytes))
        << name << " differs";
  }
  for (const auto& [name, bytes] : dos_files) {
    EXPECT_EQ(native_files.count(name), 1u) << name << " is not in the native BBS";
  }
}

// A callers log of tens of megabytes (days of calls before the example's) read through
// DOS in pieces, into extended memory, and again with nothing but conventional memory: the
// run in DOS writes what the native run writes.
TEST_F(QuorvaneExeTest, ALongLogInDosGivesTheNativeRun) {
  NeedTools();
  for (const std::string memory : {"", "xms=false\nems=false\numb=false\n"}) {
    SCOPED_TRACE(memory.empty() ? "with XMS" : "conventional memory only");
    RemoveDirectoryTree((work_ / "native").string());
    RemoveDirectoryTree((work_ / "c").string());
    fs::remove(d_ / "LEVELS.TXT");
    const std::vector<Call> calls = ExampleCalls();
    std::string day;
    for (const Call& call : calls) day += ReadFile(call.folder / "entry.log");
    std::string earlier = day;
    for (size_t at = earlier.find("12/22/26"); at != std::string::npos;
         at = earlier.find("12/22/26", at + 1)) {
      earlier.replace(at, 8, "12/21/26");
    }
    std::string log = ReadFile(fs::path(QUORVANE_EXAMPLE_BBS) / "LOGS/callers.log");
    while (log.size() < 24u * 1024 * 1024) log += earlier;
    log += day;
    const fs::path native = work_ / "native", c = work_ / "c";
    for (const fs::path& bbs : {native, c}) {
      CopyExampleBbs(bbs);
      WriteFile(bbs / "LOGS/callers.log", log);
      WriteFile(bbs / "TRIBBS.SYS", ReadFile(calls.back().folder / "Tribbs.sys"));
    }
    const std::string output = DosSnapshot(NativeRun(native, calls.back().time));
    std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETTICKS " + calls.back().time,
                                      "D:\\QUORVANE.EXE >D:\\OUT.TXT"};
    for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
    RunDosBox(work_, c, d_, batch, "auto", kDayStart, memory);
    EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], "0");
    EXPECT_EQ(ReadFile(d_ / "OUT.TXT"), output);
    // The scan takes DOSBox some seconds: the new-user notice, written after it, takes its
    // time of call from the clock then. Its seconds are left out of the comparison.
    ExpectSameFiles(c, native, /*seconds_aside=*/true);
  }
}


// A BBS with no drop file: the handler's message on row 20 in blinking red on black (84h)
// on DOS's screen, as on the native console, and the run still ends with errorlevel 0.
// Standard error is the screen as well (COMMAND.COM cannot redirect it), so the sysop's
// record line is not written there: the frame stays whole, the message on row 20.
TEST_F(QuorvaneExeTest, AFailedRunShowsItsMessageBlinkingRedOnTheScreen) {
  NeedTools();
  const fs::path native = work_ / "native", c = work_ / "c";
  CopyExampleBbs(native);
  CopyExampleBbs(c);
  const std::string expected = VideoMemory(NativeRun(native, "12:00"));
  std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETTICKS 12:00", "D:\\QUORVANE.EXE",
                                    "D:\\SCRDUMP D:\\FAILED.SCR"};
  for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
  RunDosBox(work_, c, d_, batch);
  EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], "0");
  const std::string shown = ReadFile(d_ / "FAILED.SCR");
  ASSERT_EQ(shown.size(), 4000u);
  const std::string message =
      "ERROR.....Tribbs.sys not found please make sure it is in this directory";
  for (size_t k = 0; k < message.size(); ++k) {
    const size_t at = (19 * 80 + 1 + k) * 2;  // row 20, column 2
    EXPECT_EQ(shown[at], message[k]) << k;
    EXPECT_EQ(static_cast<unsigned char>(shown[at + 1]), 0x84) << k;
  }
  EXPECT_EQ(shown.substr(0, 24 * 160), expected.substr(0, 24 * 160))
      << ScreenDifference(shown.substr(0, 24 * 160), expected.substr(0, 24 * 160));
}

// In DOS a drive letter is the drive: QUORVANE_DRIVE_C in DOS's environment changes nothing,
// and the screens of a ScreenDir on C: are written on C:.
TEST_F(QuorvaneExeTest, ADriveLetterIsTheDriveItselfWhateverTheEnvironmentSays) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  const fs::path c = work_ / "c";
  CopyExampleBbs(c);
  std::string config = ReadFile(c / "Quorvane.cfg");
  const size_t screens = config.find("SCREENS\\\r\n");
  ASSERT_NE(screens, std::string::npos);
  config.replace(screens, 8, "C:\\SCREENS\\");
  WriteFile(c / "Quorvane.cfg", config);
  PutCallInPlace(c, calls.front());
  fs::create_directories(d_ / "ELSEWHER" / "SCREENS");
  std::vector<std::string> batch = {"@ECHO OFF", "SET QUORVANE_DRIVE_C=D:\\ELSEWHER",
                                    "D:\\SETTICKS " + calls.front().time,
                                    "D:\\QUORVANE.EXE --check >D:\\CHECK.TXT",
                                    "D:\\QUORVANE.EXE >D:\\OUT.TXT"};
  for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
  RunDosBox(work_, c, d_, batch);
  EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], "0");
  // The check names the drive as DOS's own, with no word of a variable DOS never reads.
  const std::string check = ReadFile(d_ / "CHECK.TXT");
  EXPECT_NE(check.find("\r\n  C:  is this system's drive C:\r\n"), std::string::npos) << check;
  const auto written = FilesBelowAnyCase(c);
  EXPECT_EQ(written.count("screens/lastten.bbs"), 1u) << ReadFile(d_ / "OUT.TXT");
  EXPECT_TRUE(fs::is_empty(d_ / "ELSEWHER" / "SCREENS"));
}

// On a 386 the program does not start: one line, errorlevel 1.
TEST_F(QuorvaneExeTest, OnA386ItSaysItNeedsA486AndEndsWithErrorlevel1) {
  NeedTools();
  const fs::path c = work_ / "c";
  CopyExampleBbs(c);
  std::vector<std::string> batch = {"@ECHO OFF", "D:\\QUORVANE.EXE >D:\\OUT.TXT"};
  for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
  RunDosBox(work_, c, d_, batch, "386");
  EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], "1");
  EXPECT_EQ(ReadFile(d_ / "OUT.TXT"), "QUORVANE needs a 486 or later processor.\r\n");
  // Nothing of the BBS was written.
  std::map<std::string, std::string> before;
  const fs::path fresh = work_ / "fresh";
  CopyExampleBbs(fresh);
  EXPECT_EQ(FilesBelowAnyCase(c), FilesBelowAnyCase(fresh));
}

// The example day up to its last call played natively in `native`, and the same BBS copied
// to `c` with the last call's drop file and log entry in place: the last call is then run
// in DOS on `c` and natively on `native`.
void DayBeforeLastCall(const std::vector<Call>& calls, const fs::path& native, const fs::path& c) {
  CopyExampleBbs(native);
  for (size_t i = 0; i + 1 < calls.size(); ++i) {
    PutCallInPlace(native, calls[i]);
    NativeRun(native, calls[i].time);
  }
  PutCallInPlace(native, calls.back());
  fs::copy(native, c, fs::copy_options::recursive);
}

// With nothing but conventional memory (no XMS, no EMS) the last call of the example day
// writes what the native run writes, and prints the native snapshot; a history that holds
// some hundred kilobytes after its tenth record (carried over as they are) included.
TEST_F(QuorvaneExeTest, TheLastCallWithOnlyConventionalMemoryIsTheNativeRun) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  const fs::path native = work_ / "native", c = work_ / "c";
  DayBeforeLastCall(calls, native, c);
  const std::string history = ReadFile(native / "Quorvane.dat");
  ASSERT_EQ(history.size() % 10, 0u);
  std::string longer = history;
  while (longer.size() < 400u * 1024) longer += history;
  for (const fs::path& bbs : {native, c}) WriteFile(bbs / "Quorvane.dat", longer);
  const std::string output = DosSnapshot(NativeRun(native, calls.back().time));
  std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETTICKS " + calls.back().time,
                                    "D:\\QUORVANE.EXE >D:\\OUT.TXT"};
  for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
  RunDosBox(work_, c, d_, batch, "auto", kDayStart, "xms=false\nems=false\numb=false\n");
  EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], "0");
  EXPECT_EQ(ReadFile(d_ / "OUT.TXT"), output);
  ExpectSameFiles(c, native);
}

// A file DOS cannot write (read-only) and a folder that is not there: the run's failure on
// row 20 as on the native console, errorlevel 0, and never a prompt of DOS's (dosbox would
// wait for a key and be killed).
TEST_F(QuorvaneExeTest, AFileOrFolderThatCannotBeWrittenIsTheRunsFailureOnRow20) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  // DOSBox shows no host file as read-only: the read-only screens are on a drive mounted as
  // a CD-ROM (E:), natively in a folder with no write permission bits.
  struct Case {
    const char* name;
    std::function<void(const fs::path& native, const fs::path& c, std::vector<std::string>& batch)>
        spoil;
  };
  const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const std::vector<Case> cases = {
      {"read-only screens",
       [&](const fs::path& native, const fs::path& c, std::vector<std::string>& batch) {
         for (const auto& entry : fs::directory_iterator(native / "SCREENS")) {
           fs::permissions(entry.path(), read_only);
         }
         fs::permissions(native / "SCREENS", read_only | fs::perms::owner_exec |
                                                  fs::perms::group_exec | fs::perms::others_exec);
         std::string config = ReadFile(c / "Quorvane.cfg");
         const size_t screens = config.find("SCREENS\\\r\n");
         ASSERT_NE(screens, std::string::npos);
         config.replace(screens, 8, "E:\\");
         WriteFile(c / "Quorvane.cfg", config);
         batch.insert(batch.begin() + 1, "MOUNT E " + (c / "SCREENS").string() + " -t cdrom >NUL");
       }},
      {"missing screen folder",
       [](const fs::path& native, const fs::path& c, std::vector<std::string>&) {
         fs::remove_all(native / "SCREENS");
         fs::remove_all(c / "SCREENS");
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const fs::path case_dir = work_ / "case";
    RemoveDirectoryTree(case_dir.string());
    fs::create_directories(case_dir);
    const fs::path native = case_dir / "native", c = case_dir / "c";
    DayBeforeLastCall(calls, native, c);
    std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETTICKS " + calls.back().time,
                                      "D:\\QUORVANE.EXE", "D:\\SCRDUMP D:\\FAILED.SCR"};
    test.spoil(native, c, batch);
    const std::string expected = VideoMemory(NativeRun(native, calls.back().time));
    ASSERT_EQ(static_cast<unsigned char>(expected[19 * 160 + 3]), 0x84);
    for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
    fs::remove(d_ / "LEVELS.TXT");
    RunDosBox(case_dir, c, d_, batch, "auto", kDayStart, "", std::chrono::seconds(120));
    EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], "0");
    const std::string shown = ReadFile(d_ / "FAILED.SCR");
    ASSERT_EQ(shown.size(), 4000u);
    // Row 20, the failure blinking red, as the native console has it; host paths aside.
    const std::string row20 = shown.substr(19 * 160, 160);
    const std::string native_row20 = expected.substr(19 * 160, 160);
    EXPECT_EQ(static_cast<unsigned char>(row20[3]), 0x84);
    std::string text, native_text;
    for (size_t k = 0; k < 160; k += 2) text += row20[k], native_text += native_row20[k];
    const size_t path = native_text.find(native.string());
    const std::string head = native_text.substr(0, path == std::string::npos ? 80 : path);
    EXPECT_EQ(text.substr(0, head.size()), head) << text;
    std::error_code none;  // the folder may be gone
    fs::permissions(native / "SCREENS", fs::perms::owner_all, fs::perm_options::add, none);
    RemoveDirectoryTree(case_dir.string());
  }
}

// What the setup check prints in DOS, as DOS writes it (CP437, CR LF, the arrow as "->"),
// from what the native check prints: the host folder of the BBS becomes C:'s root and
// every letter's case is left aside (DOS shows the names as the directory has them).
std::string AsDosCheck(const std::string& native_text, const fs::path& folder) {
  std::string text = native_text;
  const std::string host = folder.string();
  for (size_t at = text.find(host); at != std::string::npos; at = text.find(host, at)) {
    text.replace(at, host.size(), "C:");
  }
  for (size_t at = text.find("\u2192"); at != std::string::npos; at = text.find("\u2192", at)) {
    text.replace(at, 3, "->");
  }
  return Lower(AsDosText(text));
}

// The lines of `text` that differ, for the failure's message.
std::string LineDifference(const std::string& shown, const std::string& expected) {
  std::istringstream a(shown), b(expected);
  std::string x, y, out;
  for (int line = 1;; ++line) {
    x.clear();
    y.clear();
    const bool more_a = static_cast<bool>(std::getline(a, x));
    const bool more_b = static_cast<bool>(std::getline(b, y));
    if (!more_a && !more_b) break;
    if (x != y) out += "line " + std::to_string(line) + ":\n  dos:    " + x + "\n  native: " + y + "\n";
  }
  return out;
}

// --check in DOS on a good BBS and on a broken one prints what the native check prints for
// the same folder at the same time (host paths aside), then says what DOS's lock needs
// (SHARE, which DOSBox does not have), with the native check's errorlevel.
TEST_F(QuorvaneExeTest, TheSetupCheckPrintsTheNativeChecksText) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  struct Case {
    const char* name;
    bool good;
  };
  for (const Case test : {Case{"good", true}, Case{"broken", false}}) {
    SCOPED_TRACE(test.name);
    const fs::path case_dir = work_ / test.name;
    fs::create_directories(case_dir);
    const fs::path native = case_dir / "native", c = case_dir / "c";
    DayBeforeLastCall(calls, native, c);
    if (!test.good) {
      for (const fs::path& bbs : {native, c}) {
        fs::remove(bbs / "TRIBBS.SYS");
        fs::remove(bbs / "TEMPLATE/DropCarr.asc");
      }
    }
    FixedClock clock(ClockReading{2026, 12, 22, std::stoi(calls.back().time.substr(0, 2)),
                                  std::stoi(calls.back().time.substr(3, 2)), 0, 0});
    const DriveLookup no_drives = [](char) { return std::string(); };
    FileSystem files(native.string(), no_drives);
    TextSink listing;
    const int status = RunSetupCheck(files, no_drives, clock, listing, QUORVANE_RELEASE, native.string());
    EXPECT_EQ(status, test.good ? 0 : 1);

    fs::remove(d_ / "LEVELS.TXT");
    std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETTICKS " + calls.back().time,
                                      "D:\\QUORVANE.EXE --check >D:\\CHECK.TXT"};
    for (const std::string& line : RecordErrorlevel("RUN", "D:\\LEVELS.TXT")) batch.push_back(line);
    RunDosBox(case_dir, c, d_, batch, "auto", kDayStart, "", std::chrono::seconds(120));
    EXPECT_EQ(Errorlevels(d_ / "LEVELS.TXT")["RUN"], std::to_string(status));
    const std::string shown = Lower(ReadFile(d_ / "CHECK.TXT"));
    const std::string nodes = "\r\nnodes\r\n";
    const size_t at = shown.rfind(nodes);
    ASSERT_NE(at, std::string::npos) << shown;
    const std::string expected = AsDosCheck(listing.text(), native);
    EXPECT_EQ(shown.substr(0, at), expected) << LineDifference(shown.substr(0, at), expected);
    EXPECT_NE(shown.find("share is not loaded", at), std::string::npos) << shown.substr(at);
    // Nothing was written.
    EXPECT_EQ(FilesBelowAnyCase(c), FilesBelowAnyCase(native));
  }
}

// --help and --version print the native texts (CR LF); --serve is not in the DOS program
// and, like an unknown option, ends with errorlevel 2.
TEST_F(QuorvaneExeTest, HelpVersionAndTheOptionsItHasNot) {
  NeedTools();
  const fs::path c = work_ / "c";
  CopyExampleBbs(c);
  std::vector<std::string> batch = {"@ECHO OFF"};
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"HELP", "--help"}, {"VERSION", "--version"}, {"SERVE", "--serve"}, {"BAD", "--bogus"}};
  for (const auto& [tag, option] : runs) {
    batch.push_back("D:\\QUORVANE.EXE " + option + " >D:\\" + tag + ".TXT");
    for (const std::string& line : RecordErrorlevel(tag, "D:\\LEVELS.TXT")) batch.push_back(line);
  }
  RunDosBox(work_, c, d_, batch, "auto", kDayStart, "", std::chrono::seconds(120));
  auto crlf = [](std::string_view text) {
    std::string out;
    for (char ch : text) out += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    return out;
  };
  const auto levels = Errorlevels(d_ / "LEVELS.TXT");
  EXPECT_EQ(levels.at("HELP"), "0");
  EXPECT_EQ(ReadFile(d_ / "HELP.TXT"), crlf(HelpText()));
  EXPECT_EQ(levels.at("VERSION"), "0");
  EXPECT_EQ(ReadFile(d_ / "VERSION.TXT"), std::string("quorvane ") + QUORVANE_RELEASE + "\r\n");
  EXPECT_EQ(levels.at("SERVE"), "2");
  EXPECT_EQ(levels.at("BAD"), "2");
  // Nothing of the BBS was touched.
  const fs::path fresh = work_ / "fresh";
  CopyExampleBbs(fresh);
  EXPECT_EQ(FilesBelowAnyCase(c), FilesBelowAnyCase(fresh));
}

// Ctrl-Break or Ctrl-C during a run (BREAKAT.COM raises INT 1Bh or INT 23h at a run's Nth
// write) ends it as an ending signal ends a run on the other systems: errorlevel 130, no
// temporary file left, and the next run finishes the cut-off run before its own. So the
// call run twice, the first run broken off, leaves what two whole native runs of it leave.
TEST_F(QuorvaneExeTest, CtrlBreakEndsARunCleanlyAndTheNextRunFinishesIt) {
  NeedTools();
  const std::vector<Call> calls = ExampleCalls();
  struct Case {
    int write;
    const char* key;  // "" Ctrl-Break (INT 1Bh), " C" Ctrl-C (INT 23h)
  };
  for (const Case test : {Case{2, ""}, Case{6, " C"}, Case{12, ""}, Case{12, " C"}}) {
    const int write = test.write;
    SCOPED_TRACE(std::string(*test.key ? "Ctrl-C" : "Ctrl-Break") + " at write " +
                 std::to_string(write));
    const fs::path case_dir = work_ / ("break" + std::to_string(write) + (*test.key ? "c" : ""));
    fs::create_directories(case_dir);
    const fs::path native = case_dir / "native", c = case_dir / "c";
    DayBeforeLastCall(calls, native, c);
    NativeRun(native, calls.back().time);
    NativeRun(native, calls.back().time);
    fs::remove(d_ / "LEVELS.TXT");
    std::vector<std::string> batch = {"@ECHO OFF", "D:\\SETTICKS " + calls.back().time,
                                      "D:\\BREAKAT " + std::to_string(write) + test.key,
                                      "D:\\QUORVANE.EXE >D:\\OUT1.TXT",
                                      "IF ERRORLEVEL 131 GOTO OTHER",
                                      "IF ERRORLEVEL 130 GOTO BROKEN",
                                      ":OTHER",
                                      "ECHO FIRST OTHER >>D:\\LEVELS.TXT",
                                      "GOTO SECOND",
                                      ":BROKEN",
                                      "ECHO FIRST 130 >>D:\\LEVELS.TXT",
                                      ":SECOND",
                                      "D:\\QUORVANE.EXE >D:\\OUT2.TXT"};
    for (const std::string& line : RecordErrorlevel("SECOND", "D:\\LEVELS.TXT")) batch.push_back(line);
    RunDosBox(case_dir, c, d_, batch, "auto", kDayStart, "", std::chrono::seconds(120));
    const auto levels = Errorlevels(d_ / "LEVELS.TXT");
    EXPECT_EQ(levels.count("FIRST") ? levels.at("FIRST") : "none", "130") << ReadFile(d_ / "OUT1.TXT");
    EXPECT_EQ(levels.count("SECOND") ? levels.at("SECOND") : "none", "0");
    ExpectSameFiles(c, native, true);
  }
}

}  // namespace
}  // namespace quorvane::test
