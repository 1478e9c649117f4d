// Any bytes as an existing file, appended to as a notice is: AppendFile, one Write of a
// fixed text, Close. The result must follow the append rule: the text starts at the first
// Ctrl-Z among the last 128 bytes (the file cut there) or at the end, and nothing before
// that position changes. The file's lock is released and no descriptor stays open.
//
// An empty input also stands for a missing file, which the append creates.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"

namespace quorvane::fuzzing {
namespace {

constexpr char kFileName[] = "SYSOPNTE.ans";
constexpr std::string_view kText =
    "\x1b[0;36mQuorvane Bulletin Maker\r\nUser Number: 12\r\n@MORE@\r\n";
constexpr size_t kTail = 128;

// Where the append rule puts the new text in `old`.
size_t WritePosition(const std::string& old) {
  const size_t tail_start = old.size() > kTail ? old.size() - kTail : 0;
  const size_t ctrl_z = old.find('\x1a', tail_start);
  return ctrl_z == std::string::npos ? old.size() : ctrl_z;
}

void CheckAppend(FileSystem& fs, const BbsDir& dir, bool present, const std::string& old) {
  EmptyDirectory(dir.root());
  if (present) dir.Write(kFileName, old);
  const LeftBehind left_behind(dir);

  AppendFile file(fs, kFileName);
  file.Write(kText);
  file.Close();

  const std::string what = std::string(present ? "a file" : "a missing file") + " of " +
                           std::to_string(old.size()) + " bytes: ";
  const size_t position = WritePosition(old);
  const std::string result = dir.Read(kFileName);
  if (result.size() != position + kText.size()) {
    Broken(what + "now " + std::to_string(result.size()) + " bytes, expected " +
           std::to_string(position + kText.size()) + " (text at " + std::to_string(position) + ")");
  }
  if (result.compare(0, position, old, 0, position) != 0) {
    Broken(what + "the bytes before the write position changed");
  }
  if (result.compare(position, std::string::npos, kText) != 0) {
    Broken(what + "the text is not at " + std::to_string(position) + ": \"" +
           Visible(result.substr(position)) + "\"");
  }
  left_behind.Check(what);

  const int other = ::open(dir.Path(kFileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (other < 0) Broken(what + "the file cannot be opened again");
  const bool free = ::flock(other, LOCK_EX | LOCK_NB) == 0;
  ::close(other);
  if (!free) Broken(what + "the file is still locked after Close");
}

}  // namespace

void TestOneInput(std::string_view input) {
  FuzzDirectory& directory = Directory();
  const std::string old(input);
  CheckAppend(directory.fs, directory.dir, /*present=*/true, old);
  if (input.empty()) CheckAppend(directory.fs, directory.dir, /*present=*/false, old);
}

}  // namespace quorvane::fuzzing
