/*
 * Checks the run's record both as bytes, encoded and decoded again, and as a file met by a whole
 * run in its working directory. The byte tests start from one sample record, add notes to it or
 * spoil it, and compare what decoding gives back: a record with its done flags, or a reason. The
 * directory tests set up a call, carry it out and look at which files are left. The last one then
 * calls the finishing entry point on the same directory, so the run must have let go of its lock
 * by then.
 */
#include "run/run_record.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_names.h"
#include "run/run_sequence.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/call_kinds.h"

namespace quorvane {
namespace {

RunRecord SampleRecord() {
  RunRecord record;
  record.process_id = 4242;
  record.config.BbsName = "Test BBS";
  record.config.ScreenDir = "SCREENS\\";
  record.caller.UserNumber = "12";
  // The length of 8 is needed: built from the literal alone, the string would end at the zero byte
  // and hold only "JOHN", and the test would no longer show that such a byte survives.
  record.caller.UserName = std::string("JOHN\0DOE", 8);
  record.caller.SecurityLevel = -7;
  record.caller.DropCarrierFlag = true;
  record.caller.CallerCallsToday = 3;
  // 2 to the 40th does not fit in 32 bits, so a count stored too narrowly would not read back
  // equal.
  record.caller.TotalCallsToday = 1LL << 40;
  record.scan.FoundAny = true;
  record.scan.NewUserFlag = false;
  record.today_text = "December 22,2026";
  record.clock = ClockReading{2026, 12, 22, 23, 59, 59, 50};
  record.steps.resize(3);
  record.steps[1].existed = true;
  record.steps[1].checksum = 0xFEDCBA9876543210ull;
  // Offset 0 is a real position, an append to an empty file, and must not read back as no
  // position; step 0 keeps its empty value for contrast.
  record.steps[2].append_at = 0;
  return record;
}

TEST(RunRecord, ReadsBackWhatWasWrittenWithItsNotes) {
  const RunRecord record = SampleRecord();
  // The notes are out of step order on purpose: each one marks the step it names, so 2 and then 1
  // give false, true, true.
  const std::string bytes = EncodeRunRecord(record) + EncodeStepDone(2) + EncodeStepDone(1);
  std::string why;
  const auto read = DecodeRunRecord(bytes, &why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(read->process_id, 4242);
  EXPECT_EQ(read->config.BbsName, "Test BBS");
  EXPECT_EQ(read->config.ScreenDir, "SCREENS\\");
  EXPECT_EQ(read->caller.UserName, record.caller.UserName);
  EXPECT_EQ(read->caller.SecurityLevel, -7);
  EXPECT_EQ(read->caller.DropCarrierFlag, std::optional<bool>(true));
  EXPECT_EQ(read->caller.TotalCallsToday, 1LL << 40);
  EXPECT_EQ(read->scan.NewUserFlag, std::optional<bool>(false));
  // The sample never sets this flag, so it must come back empty, whereas the NewUserFlag set to
  // false must come back as false.
  EXPECT_EQ(read->scan.DropCarrierFlag, std::nullopt);
  EXPECT_EQ(read->today_text, "December 22,2026");
  EXPECT_EQ(read->clock.second, 59);
  EXPECT_EQ(read->clock.hundredths, 50);
  ASSERT_EQ(read->steps.size(), 3u);
  EXPECT_EQ(read->steps[1].checksum, record.steps[1].checksum);
  EXPECT_TRUE(read->steps[1].existed);
  EXPECT_EQ(read->steps[2].append_at, std::optional<std::uint64_t>(0));
  EXPECT_EQ(read->steps[0].append_at, std::nullopt);
  EXPECT_EQ(read->done, (std::vector<bool>{false, true, true}));
}

TEST(RunRecord, NotesCutShortOrLostToAPowerCutAreLeftOut) {
  const std::string record = EncodeRunRecord(SampleRecord());
  const std::string note = EncodeStepDone(1);
  // Each tail follows a whole record of three steps, numbered 0 to 2. In the last two cases a
  // valid note for step 1 comes after the zeros or after the note for step 7, yet it is not
  // counted: nothing behind the first unusable note is believed.
  struct {
    const char* name;
    std::string tail;
    std::vector<bool> done;
  } cases[] = {
      {"no notes", "", {false, false, false}},
      {"a note cut short", note.substr(0, 3), {false, false, false}},
      {"a whole note, then one cut short",
       note + EncodeStepDone(2).substr(0, 1),
       {false, true, false}},
      {"a gap of zeros where the file ran ahead of its data",
       std::string(512, '\0') + note,
       {false, false, false}},
      {"a note of a step the plan has not", EncodeStepDone(7) + note, {false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto read = DecodeRunRecord(record + c.tail, &why);
    ASSERT_TRUE(read) << why;
    EXPECT_EQ(read->done, c.done);
  }
}

TEST(RunRecord, AnUnreadableRecordSaysWhy) {
  const std::string record = EncodeRunRecord(SampleRecord());
  std::string newer = record;
  // Raises the version from 1 to 2 and leaves the rest alone; the reason expected is the newer
  // version, not damage.
  newer[8] = static_cast<char>(kRunRecordVersion + 1);
  std::string damaged = record;
  // Flips a single bit and keeps the length, so the reason must be damage and not a record cut
  // short.
  damaged[40] = static_cast<char>(damaged[40] ^ 0x01);
  struct {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty", "", "it is not a record of a run"},
      {"something else", "QUORVANE 3.00\r\n", "it is not a record of a run"},
      {"cut in its head", record.substr(0, 12), "it is cut short"},
      {"cut in its body", record.substr(0, record.size() - 20), "it is cut short"},
      {"a newer version", newer, "it was written by a newer version of the program"},
      {"a byte changed", damaged, "it is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(DecodeRunRecord(c.bytes, &why));
    // Compares only the start, so a reason may go on with details after these words.
    EXPECT_TRUE(why.starts_with(c.why)) << why;
  }
}

// A record that cannot be read is set aside with a note below the frame, never finished
// from; the run goes on with its own call and leaves no record of its own.
TEST(RunRecord, AnUnreadableRecordIsSetAsideAndTheRunGoesOn) {
  test::BbsDir dir;
  dir.Setup(test::ConfigLines{}, test::DropLines{},
            test::NewUserDroppedEntry("JOHN DOE", test::TestLogDate(), 4));
  std::string newer = EncodeRunRecord(SampleRecord());
  newer[8] = static_cast<char>(kRunRecordVersion + 1);
  dir.Write("Quorvane.jnl", newer);
  // A leftover temporary record was never renamed into place, so the run removes it without
  // reading it.
  dir.Write("Quorvane.jnt", "half a record");
  const test::RunResult r = dir.Run();
  EXPECT_EQ(r.RowText(20).find("ERROR"), std::string::npos) << r.RowText(20);
  const std::string note = "A cut-off run's record could not be read: set aside as Quorvane.jnx";
  // Reads one column more than the note is long: the blank there shows that the text ends where it
  // should.
  EXPECT_EQ(r.TextAt(24, 2, note.size() + 1), note + " ");
  EXPECT_FALSE(dir.Exists("Quorvane.jnl"));
  EXPECT_FALSE(dir.Exists("Quorvane.jnt"));
  // Setting aside is a rename, so the bytes must be the very ones that could not be read.
  EXPECT_EQ(dir.Read("Quorvane.jnx"), newer);
  EXPECT_TRUE(dir.Read("Quorvane.dat").starts_with("JOHN DOE"));
  EXPECT_TRUE(dir.Exists("SCREENS/LASTNEW.ans"));
}

// With nothing cut off, a run leaves the tree as it always did: no record, no temporary
// file; and the entry point that only finishes has nothing to do.
TEST(RunRecord, NoRecordIsLeftAndNothingWaits) {
  for (const test::CallKind& kind : test::kCallKinds) {
    SCOPED_TRACE(kind.name);
    test::BbsDir dir;
    dir.Setup(test::ConfigLines{}, test::DropLines{},
              kind.entry("JOHN DOE", test::TestLogDate(), 4));
    dir.Run();
    for (const char* name : {"Quorvane.jnl", "Quorvane.jnt", "Quorvane.jnx"}) {
      EXPECT_FALSE(dir.Exists(name)) << name;
    }
    // Works on the directory the run has just left. A lock still held would end in kBusy, and a
    // record left behind in kFinished or kSetAside, instead of kNothing.
    FileSystem files(dir.root());
    Console console;
    FixedClock clock(test::TestNow());
    const FinishOutcome outcome = FinishCutOffRun(RunPlatform{files, console, clock});
    EXPECT_EQ(outcome.end, FinishOutcome::End::kNothing);
    EXPECT_EQ(outcome.caller, "");
  }
}

}  // namespace
}  // namespace quorvane
