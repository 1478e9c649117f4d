// Any bytes as a history file, shifted with a new record in front for both record
// lengths (Quorvane.dat, 56; Quorvann.dat, 52), then every record decoded.
//
// After the shift, records 1-10 are the new record and the old records 1-9 (bytes past
// the old end read as 0x00), every byte after the old tenth record is carried over, and
// no temporary file or descriptor is left. A decoded record encodes back to its bytes.
#include <array>
#include <string>
#include <string_view>

#include "common/caller_record.h"
#include "common/history_file.h"
#include "fuzz/fuzz_support.h"
#include "newusers/new_user_record.h"

namespace quorvane::fuzzing {
namespace {

std::string NewestCaller() {
  CallerRecord r;
  r.Name = "NEWEST CALLER";
  r.LogOff = "10:47";
  r.Date = "12/22";
  r.From = "SPRINGFIELD";
  r.New = "Y";
  r.Calls = -2;
  r.DropCarrier = "N";
  r.Baud = "2400";
  r.Node = "1";
  return EncodeCallerRecord(r);
}

std::string NewestNewUser() {
  NewUserRecord r;
  r.Name = "NEWEST NEW USER";
  r.From = "SPRINGFIELD";
  r.Date = "12/22";
  r.LogOff = "10:47";
  r.Baud = "Local";
  r.Node = "2";
  return EncodeNewUserRecord(r);
}

void CheckCallerRecord(const std::string& bytes, size_t n) {
  const std::string which = "caller record " + std::to_string(n + 1) + " ";
  const CallerRecord r = DecodeCallerRecord(bytes);
  if (EncodeCallerRecord(r) != bytes) Broken(which + "does not encode back to its bytes");
  const CallerCells ansi = AnsiCells(r);
  const CallerCells plain = PlainCells(r);
  // The plain speed is the ANSI one without its colour, and the same text the new-user
  // screens show for those five bytes.
  if (ansi.Baud != "\x1b[33m" + plain.Baud) Broken(which + "ANSI and plain speeds differ");
  if (plain.Baud != BaudDisplay(r.Baud)) Broken(which + "speed differs from BaudDisplay");
  if (plain.Baud.size() > 6) Broken(which + "plain speed longer than six bytes");
  if ((plain.New == "Y") != (r.New == "Y")) Broken(which + "plain New is not its flag");
  if ((plain.DropCarrier == "Y") != (r.DropCarrier == "Y")) {
    Broken(which + "plain DropCarrier is not its flag");
  }
}

void CheckNewUserRecord(const std::string& bytes, size_t n) {
  const NewUserRecord r = DecodeNewUserRecord(bytes);
  if (EncodeNewUserRecord(r) != bytes) {
    Broken("new-user record " + std::to_string(n + 1) + " does not encode back to its bytes");
  }
}

// One shift of `old` (absent when `present` is false) with `record_length`-byte records.
void CheckShift(FileSystem& fs, const BbsDir& dir, const std::string& name, bool present,
                const std::string& old, size_t record_length, const std::string& newest) {
  EmptyDirectory(dir.root());
  if (present) dir.Write(name, old);
  const LeftBehind left_behind(dir);

  const std::array<std::string, 10> records = ShiftHistory(fs, name, record_length, newest);

  const std::string what = name + " of " + std::to_string(old.size()) + " bytes: ";
  std::string expected_front;
  for (size_t n = 0; n < 10; ++n) {
    std::string expected = newest;
    if (n > 0) {
      const size_t at = (n - 1) * record_length;
      expected = at < old.size() ? old.substr(at, record_length) : std::string();
      expected.resize(record_length, '\0');
    }
    if (records[n] != expected) {
      Broken(what + "record " + std::to_string(n + 1) + " returned as \"" + Visible(records[n]) +
             "\", expected \"" + Visible(expected) + "\"");
    }
    expected_front += expected;
  }
  const size_t front = 10 * record_length;
  const std::string expected_file = expected_front + (old.size() > front ? old.substr(front) : "");
  const std::string stored = dir.Read(name);
  if (stored.size() != expected_file.size()) {
    Broken(what + "now " + std::to_string(stored.size()) + " bytes, expected " +
           std::to_string(expected_file.size()));
  }
  if (stored.compare(0, front, expected_file, 0, front) != 0) {
    Broken(what + "records 1-10 as stored differ from the shifted ones");
  }
  if (stored != expected_file) Broken(what + "the bytes after record 10 were not carried over");
  left_behind.Check(what);

  for (size_t n = 0; n < 10; ++n) {
    if (record_length == kCallerRecordLength) {
      CheckCallerRecord(records[n], n);
    } else {
      CheckNewUserRecord(records[n], n);
    }
  }
}

}  // namespace

void TestOneInput(std::string_view input) {
  static const std::string newest_caller = NewestCaller();
  static const std::string newest_new_user = NewestNewUser();
  FuzzDirectory& directory = Directory();
  FileSystem& fs = directory.fs;
  const BbsDir& dir = directory.dir;

  const std::string old(input);
  // An empty input stands for a missing file as well as an empty one.
  for (bool present : {true, false}) {
    if (!present && !input.empty()) break;
    CheckShift(fs, dir, "Quorvane.dat", present, old, kCallerRecordLength, newest_caller);
    CheckShift(fs, dir, "Quorvann.dat", present, old, kNewUserRecordLength, newest_new_user);
  }
}

}  // namespace quorvane::fuzzing
