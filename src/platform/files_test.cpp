/*
 * Exercises the file layer against real files in a temporary folder made anew for each fixture
 * test: path resolution, reading, replacement, appending, locking and host folders. Small helpers
 * put files in place, read them back and turn a RunFailure into a word that can be compared in a
 * table. Locks and opens that might hang are tried from forked child processes. The last part of
 * the file-operation tests passes an observer into FileSystem, first to write down the operations
 * in order, then to make each of them fail in turn. Several tests also compare the number of open
 * descriptors before and after.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/byte_notation.h"
#include "tests/support/checks.h"
#include "tests/support/file_faults.h"

namespace quorvane::test {
namespace {

using namespace std::string_view_literals;

// The mode is set after the bytes are written, so 0444 files can be filled first and the umask has
// no say in the result.
void Put(const std::string& path, std::string_view bytes, mode_t mode = 0644) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ::chmod(path.c_str(), mode);
}

// A file that cannot be opened reads as an empty string, so an expected "" does not prove that the
// file is there.
std::string Get(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// lstat makes a dangling link count as present.
bool Present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Sorted because directory_iterator promises no order; the tests compare the whole list, so a
// leftover file shows up as well.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool HasTemporary(const std::string& dir) {
  for (const std::string& name : Names(dir)) {
    // 4 is the length of ".tmp"; the size test comes first so that the subtraction cannot wrap for
    // a shorter name.
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
  }
  return false;
}

// "ok", or the kind of the RunFailure that `body` throws.
std::string Outcome(const std::function<void()>& body) {
  // Only RunFailure is turned into a word. Other exceptions go on to the test framework and fail
  // the test.
  try {
    body();
  } catch (const RunFailure& failure) {
    return failure.kind() == FailureKind::kMissingFile ? "kMissingFile" : "kOther";
  }
  return "ok";
}

// Runs `body` in a child process and gives its exit status (-1 when it did not exit).
int InChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child's status is what `body` returns, or 101 when it throws. The child leaves by _exit,
    // so it neither runs the parent's exit handlers nor writes out buffers copied from it.
    int code = 100;
    try {
      code = body();
    } catch (...) {
      code = 101;
    }
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal, such as the alarm set by the test of opens that must not wait,
  // gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when another process could take the exclusive lock on `path` at once, 1 when not.
int TryLockElsewhere(const std::string& path) {
  // The child opens the file anew. flock ties a lock to the open file, so the copy of a descriptor
  // inherited over fork would share the parent's lock and not conflict with it.
  return InChild([&path] {
    int fd = ::open(path.c_str(), O_RDWR);
    // 2 sets "could not even open it" apart from both answers.
    if (fd < 0) return 2;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1;
  });
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        std::filesystem::temp_directory_path().string() + "/quorvane-files-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real name only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    wd_ = root_ + "/wd";
    ASSERT_EQ(::mkdir(wd_.c_str(), 0777), 0);
  }

  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string At(const std::string& relative) const { return wd_ + "/" + relative; }

  std::string root_;
  std::string wd_;
};

// ---- paths ----

class PathTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    for (const char* dir : {"/wd/Screens", "/wd/mixed", "/drive", "/drive/Data"}) {
      ASSERT_EQ(::mkdir((root_ + dir).c_str(), 0777), 0);
    }
    // Names that differ only in case lie side by side, so the temporary folder has to be on a
    // case-sensitive file system. Each file holds its own path below the root.
    for (const char* file : {"/wd/a.txt", "/wd/A.TXT", "/wd/Screens/Last.ANS", "/wd/mixed/b.TXT",
                             "/wd/mixed/B.txt", "/wd/mixed/b.Txt", "/drive/Data/Caller.Log"}) {
      Put(root_ + file, file);
    }
  }

  DriveLookup Drives() const {
    // Copied into the lambda, so the lookup does not depend on the fixture object.
    std::string root = root_;
    return [root](char letter) -> std::string {
      if (letter == 'C') return root + "/drive";
      // The same folder as C but with a trailing slash, to show that the slash makes no
      // difference.
      if (letter == 'E') return root + "/drive/";
      return "";  // D and the rest: unset
    };
  }

  // "<r>" is the test root as a host path, "<R>" the same in DOS form without its
  // leading separator.
  std::string Expand(std::string_view text) const {
    // With a root of "/tmp/q", "<R>" becomes "tmp\q", so that a case can write the separator or
    // drive before it by itself.
    std::string dos = root_.substr(1);
    std::replace(dos.begin(), dos.end(), '/', '\\');
    std::string out;
    for (size_t i = 0; i < text.size();) {
      if (text.substr(i, 3) == "<r>") {
        out += root_;
        i += 3;
      } else if (text.substr(i, 3) == "<R>") {
        out += dos;
        i += 3;
      } else {
        out += text[i++];
      }
    }
    return out;
  }
};

// `expected` is either a host path or the word Outcome gives for a failure; both go through the
// same comparison. In "mixed", a request for "B.TXT" meets "b.TXT", "B.txt" and "b.Txt" and takes
// "B.txt", since 'B' sorts before 'b'.
TEST_F(PathTest, ResolvesDosNamesToHostFiles) {
  enum Mode { kExisting, kForWrite };
  static const struct {
    const char* name;
    // A string_view with its length, because some cases hold a NUL byte in the middle that a plain
    // C string would end at.
    std::string_view path;
    Mode mode;
    const char* expected;  // a host path, or the kind of failure
  } cases[] = {
      {"exact name", "a.txt"sv, kExisting, "<r>/wd/a.txt"},
      {"exact name wins over another case", "A.TXT"sv, kExisting, "<r>/wd/A.TXT"},
      {"no exact name: first in byte order", "A.txt"sv, kExisting, "<r>/wd/A.TXT"},
      {"first of three in byte order", "mixed\\B.TXT"sv, kExisting, "<r>/wd/mixed/B.txt"},
      {"components in any case, backslashes", "SCREENS\\last.ans"sv, kExisting,
       "<r>/wd/Screens/Last.ANS"},
      {"forward slashes", "screens/LAST.ANS"sv, kForWrite, "<r>/wd/Screens/Last.ANS"},
      {"existing file kept in its case for writing", "mixed\\B.TXT"sv, kForWrite,
       "<r>/wd/mixed/B.txt"},
      {"new file takes its name as written", "screens\\New.Ans"sv, kForWrite,
       "<r>/wd/Screens/New.Ans"},
      {"empty components skipped", "screens\\\\/last.ans"sv, kExisting, "<r>/wd/Screens/Last.ANS"},
      {"dot and dot-dot", ".\\screens\\.\\..\\a.txt"sv, kExisting, "<r>/wd/a.txt"},
      {"dot-dot above the working directory", "..\\DRIVE\\data\\caller.log"sv, kExisting,
       "<r>/drive/Data/Caller.Log"},
      {"drive without separator", "C:data\\caller.log"sv, kExisting, "<r>/drive/Data/Caller.Log"},
      {"drive with separator, lower-case letter", "c:\\DATA\\CALLER.LOG"sv, kExisting,
       "<r>/drive/Data/Caller.Log"},
      {"drive folder with a trailing slash", "E:Data\\Caller.Log"sv, kExisting,
       "<r>/drive/Data/Caller.Log"},
      {"new file on a drive", "C:data\\Today.Log"sv, kForWrite, "<r>/drive/Data/Today.Log"},
      {"unset drive is the root", "D:<R>\\wd\\a.txt"sv, kExisting, "<r>/wd/a.txt"},
      {"unset drive with separator", "d:\\<R>\\WD\\Screens\\LAST.ans"sv, kExisting,
       "<r>/wd/Screens/Last.ANS"},
      {"leading separator starts at the root", "\\<R>\\wd\\screens\\last.ans"sv, kExisting,
       "<r>/wd/Screens/Last.ANS"},
      {"host path as it is", "<r>/wd/Screens/Last.ANS"sv, kExisting, "<r>/wd/Screens/Last.ANS"},
      {"missing file", "screens\\none.ans"sv, kExisting, "kMissingFile"},
      {"missing file on a drive", "C:none.txt"sv, kExisting, "kMissingFile"},
      {"missing directory", "nodir\\a.txt"sv, kExisting, "kOther"},
      {"missing directory for writing", "nodir\\a.txt"sv, kForWrite, "kOther"},
      {"missing directory after dot-dot", "nodir\\..\\a.txt"sv, kExisting, "kOther"},
      {"file used as a directory", "a.txt\\b.txt"sv, kForWrite, "kOther"},
      {"directory where a file is wanted", "SCREENS"sv, kExisting, "kOther"},
      {"directory where a file is to be written", "screens"sv, kForWrite, "kOther"},
      {"dot as the file", "screens\\."sv, kForWrite, "kOther"},
      {"dot-dot as the file", "screens\\.."sv, kExisting, "kOther"},
      {"empty name", ""sv, kExisting, "kOther"},
      {"empty name for writing", ""sv, kForWrite, "kOther"},
      {"trailing backslash", "screens\\"sv, kForWrite, "kOther"},
      {"trailing slash after a file", "screens/last.ans/"sv, kExisting, "kOther"},
      {"drive alone", "C:"sv, kForWrite, "kOther"},
      {"NUL byte in the name", "a.txt\0.bak"sv, kExisting, "kOther"},
      {"NUL byte in a new name", "new\0.txt"sv, kForWrite, "kOther"},
  };
  FileSystem fs(wd_, Drives());
  for (const auto& c : cases) {
    std::string host;
    std::string outcome = Outcome([&] {
      std::string path = Expand(c.path);
      // Existing files must be there, while a write target may be absent; the two modes differ in
      // nothing else the table looks at.
      host = c.mode == kExisting ? fs.ResolveExisting(path) : fs.ResolveForWrite(path);
    });
    std::string expected = Expand(c.expected);
    // After a failure `outcome` is already the word to compare. After a success both sides are
    // normalised, and weakly_canonical also takes a path whose last part does not exist yet.
    if (outcome == "ok") {
      // Compared without "." and ".." and symbolic links; the file name as it stands.
      outcome = std::filesystem::weakly_canonical(host).string();
      expected = std::filesystem::weakly_canonical(expected).string();
    }
    EXPECT_EQ(outcome, expected) << c.name;
  }
}

// Three outcomes are told apart: true, false, and a failure for a path that cannot lead to a file
// at all.
TEST_F(PathTest, FileExistsTellsFilesFromMissingOnesAndFailsForAnythingElse) {
  static const struct {
    const char* name;
    const char* path;
    const char* expected;
  } cases[] = {
      {"file in another case", "SCREENS\\LAST.ANS", "true"},
      {"file on a drive", "C:data\\caller.log", "true"},
      {"missing file", "screens\\none.ans", "false"},
      {"missing directory", "nodir\\none.ans", "kOther"},
      {"bad name", "screens\\", "kOther"},
      {"directory", "screens", "kOther"},
  };
  FileSystem fs(wd_, Drives());
  for (const auto& c : cases) {
    bool exists = false;
    std::string outcome = Outcome([&] { exists = fs.FileExists(c.path); });
    // `exists` means something only when the call returned, so a failure keeps its own word.
    if (outcome == "ok") outcome = exists ? "true" : "false";
    EXPECT_EQ(outcome, c.expected) << c.name;
  }
}

// The folder keeps its last separator, so that a root stays a root on every system.
TEST(FolderOfTest, IsEverythingUpToTheLastSlash) {
  static const struct {
    const char* host_path;
    const char* folder;
  } cases[] = {
      {"/bbs/SCREENS/LASTTEN.ans", "/bbs/SCREENS/"},
      {"./Quorvane.dat", "./"},
      {"Quorvane.dat", "./"},
      {"/Quorvane.dat", "/"},
      {"C:/Quorvane.dat", "C:/"},
      {"//server/share/callers.log", "//server/share/"},
      {"C:\\BBS/LOGS/callers.log", "C:\\BBS/LOGS/"},  // a drive folder with a backslash
  };
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.host_path), c.folder) << c.host_path;
}

// An empty variable and one that is not set must come out alike. The variables belong to the whole
// process, so they are removed again at the end.
TEST_F(PathTest, EnvironmentDrivesReadTheDriveVariables) {
  ASSERT_EQ(::setenv("QUORVANE_DRIVE_Q", (root_ + "/drive").c_str(), 1), 0);
  ASSERT_EQ(::setenv("QUORVANE_DRIVE_R", "", 1), 0);
  ::unsetenv("QUORVANE_DRIVE_S");
  DriveLookup drives = EnvironmentDrives();
  EXPECT_EQ(drives('Q'), root_ + "/drive");
  EXPECT_EQ(drives('R'), "");
  EXPECT_EQ(drives('S'), "");

  // Built without a lookup, yet "q:" is found below, so the environment is what FileSystem uses by
  // default. The lower-case letter has to reach the variable with the capital Q.
  FileSystem fs(wd_);
  EXPECT_EQ(std::filesystem::weakly_canonical(fs.ResolveExisting("q:data\\caller.log")),
            std::filesystem::weakly_canonical(root_ + "/drive/Data/Caller.Log"));
  // R is set but empty, so the drive starts at the system's root and the rest of the path is the
  // test folder without its leading slash.
  EXPECT_EQ(std::filesystem::weakly_canonical(fs.ResolveExisting("R:" + Expand("<R>/wd/a.txt"))),
            std::filesystem::weakly_canonical(root_ + "/wd/a.txt"));
  ::unsetenv("QUORVANE_DRIVE_Q");
  ::unsetenv("QUORVANE_DRIVE_R");
}

// ---- reading ----

TEST_F(FilesTest, InputFileReadsInOrderAndAtOffsets) {
  Put(At("data.bin"), "0123456789");
  FileSystem fs(wd_);
  // Asked for in another case than the name on disk, so opening goes through DOS name resolution.
  InputFile in(fs, "DATA.BIN");
  EXPECT_EQ(in.Size(), 10u);
  char buffer[16] = {};
  ASSERT_EQ(in.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Two bytes are left from offset 8 of 10, so a request for 4 gives 2. At offset 10 and far
  // beyond it the answer is 0, not a failure.
  ASSERT_EQ(in.ReadAt(8, buffer, 4), 2u);
  EXPECT_EQ(std::string(buffer, 2), "89");
  EXPECT_EQ(in.ReadAt(10, buffer, 4), 0u);
  EXPECT_EQ(in.ReadAt(1000, buffer, 4), 0u);
  // The first Read stopped at 4; 6 bytes remain, whatever ReadAt did in between.
  ASSERT_EQ(in.Read(buffer, 16), 6u);  // ReadAt left the position where it was
  EXPECT_EQ(std::string(buffer, 6), "456789");
  EXPECT_EQ(in.Read(buffer, 16), 0u);
  in.Close();
  EXPECT_EQ(Outcome([&] { in.Read(buffer, 1); }), "kOther");
  // A missing file has its own kind of failure, apart from the kOther given for a closed one.
  EXPECT_EQ(Outcome([&] { InputFile missing(fs, "none.bin"); }), "kMissingFile");
}

// ---- whole-file replacement ----

TEST_F(FilesTest, ReplacementTakesEffectOnlyOnCommit) {
  Put(At("Quorvane.dat"), "old content");
  FileSystem fs(wd_);
  ReplacementFile out(fs, "QUORVANE.DAT");
  out.Write("new ");
  out.Write("content");
  // What has been written so far is not seen under the target's name.
  EXPECT_EQ(Get(At("Quorvane.dat")), "old content");
  out.Commit();
  EXPECT_EQ(Get(At("Quorvane.dat")), "new content");
  // The whole folder is compared: the temporary file is gone, and the name keeps its case on disk
  // although it was asked for in capitals.
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"Quorvane.dat"});
  EXPECT_EQ(Outcome([&] { out.Write("more"); }), "kOther");
}

// With no file of that name in any case, the new one is spelled as the caller wrote it.
TEST_F(FilesTest, ReplacementCreatesAMissingTargetOnlyOnCommit) {
  FileSystem fs(wd_);
  ReplacementFile out(fs, "LastTen.Ans");
  out.Write("screen");
  EXPECT_FALSE(Present(At("LastTen.Ans")));
  out.Commit();
  EXPECT_EQ(Get(At("LastTen.Ans")), "screen");
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"LastTen.Ans"});
}

TEST_F(FilesTest, UncommittedReplacementLeavesTargetAndNoTemporary) {
  Put(At("LASTTEN.ans"), "old");
  FileSystem fs(wd_);
  {
    ReplacementFile out(fs, "LASTTEN.ans");
    out.Write("new");
    EXPECT_TRUE(HasTemporary(wd_));
  }
  EXPECT_EQ(Get(At("LASTTEN.ans")), "old");
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"LASTTEN.ans"});
}

// Putting a file in place by rename needs rights on the folder only, so a read-only target has to
// be refused by its mode bits. They bind root as well, and the test holds for any user.
TEST_F(FilesTest, ReplacementRefusesReadOnlyTargetEvenForRoot) {
  Put(At("LASTTEN.bbs"), "old", 0444);
  FileSystem fs(wd_);
  EXPECT_EQ(Outcome([&] { ReplacementFile out(fs, "lastten.bbs"); }), "kOther");
  EXPECT_EQ(Get(At("LASTTEN.bbs")), "old");
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"LASTTEN.bbs"});
}

// Both refusals must come before a temporary file is made, in the folder or beside it.
TEST_F(FilesTest, ReplacementRefusesDirectoryAndMissingDirectory) {
  ASSERT_EQ(::mkdir(At("Screens").c_str(), 0777), 0);
  FileSystem fs(wd_);
  EXPECT_EQ(Outcome([&] { ReplacementFile out(fs, "SCREENS"); }), "kOther");
  EXPECT_EQ(Outcome([&] { ReplacementFile out(fs, "nodir\\x.ans"); }), "kOther");
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"Screens"});
  EXPECT_TRUE(Names(At("Screens")).empty());
}

TEST_F(FilesTest, ReplacementKeepsOnDiskNameAndPermissions) {
  Put(At("LastTen.RIP"), "old", 0640);
  FileSystem fs(wd_);
  ReplacementFile out(fs, "lastten.rip");
  out.Write("new");
  out.Commit();
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"LastTen.RIP"});
  EXPECT_EQ(Get(At("LastTen.RIP")), "new");
  struct stat st;
  ASSERT_EQ(::stat(At("LastTen.RIP").c_str(), &st), 0);
  // Masked to the permission bits, as st_mode also holds the file type. 0640 must be carried over
  // from the old file to the new one.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, ReplacementWritesLargeContentWhole) {
  std::string expected;
  // Numbers in a row make each stretch of the text different, so a piece lost, doubled or out of
  // order changes the content. The text comes to just over 307,200 bytes.
  for (int i = 0; expected.size() < 300 * 1024; ++i) expected += std::to_string(i) + ",";
  FileSystem fs(wd_);
  ReplacementFile out(fs, "big.dat");
  // Pieces of 1000 bytes do not line up with powers of two, so they run across the edges of a
  // buffer of such a size.
  for (size_t i = 0; i < expected.size(); i += 1000) out.Write(expected.substr(i, 1000));
  out.Commit();
  std::string got = Get(At("big.dat"));
  EXPECT_EQ(got.size(), expected.size());
  // Compared as a truth value, so that a failure does not print both texts in full.
  EXPECT_TRUE(got == expected);
}

TEST_F(FilesTest, ReplacementSetsAsideAStaleTemporaryOfItsOwnName) {
  // Built like the temporary name of this very process: target, process id, ".tmp". A new file is
  // created only under a free name, so a leftover has to be removed first.
  std::string stale = At("Quorvann.dat." + std::to_string(::getpid()) + ".tmp");
  Put(stale, "left by a killed run");
  FileSystem fs(wd_);
  ReplacementFile out(fs, "Quorvann.dat");
  out.Write("records");
  out.Commit();
  EXPECT_EQ(Get(At("Quorvann.dat")), "records");
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"Quorvann.dat"});
}

// ---- appending ----

TEST_F(FilesTest, AppendFollowsTheAppendRule) {
  static const struct {
    const char* name;
    bool exists;
    const char* before;
    const char* text;
    const char* after;
  } cases[] = {
      {"missing file created", false, "", "hello{0D}{0A}", "hello{0D}{0A}"},
      {"empty file", true, "", "hello", "hello"},
      {"appended at the end", true, "abc{0D}{0A}", "def", "abc{0D}{0A}def"},
      {"Ctrl-Z at the end overwritten", true, "abc{1A}", "def", "abcdef"},
      {"bytes after the Ctrl-Z are gone", true, "{61*200}{1A}stale tail bytes", "new",
       "{61*200}new"},
      {"first of two Ctrl-Zs", true, "abc{1A}def{1A}ghi", "X", "abcX"},
      {"Ctrl-Z as first of the last 128 bytes", true, "{78*10}{1A}{79*127}", "new", "{78*10}new"},
      {"Ctrl-Z before the last 128 bytes stays", true, "{78*10}{1A}{79*128}", "new",
       "{78*10}{1A}{79*128}new"},
  };
  for (const auto& c : cases) {
    // An existing file is put down in lower case and asked for in capitals, so the name afterwards
    // tells whether it was found or a second file was made.
    std::string path = At("notify.bbs");
    ::unlink(path.c_str());
    if (c.exists) Put(path, Bytes(c.before));
    FileSystem fs(wd_);
    std::string outcome = Outcome([&] {
      AppendFile out(fs, "NOTIFY.BBS");
      out.Write(Bytes(c.text));
      out.Close();
    });
    EXPECT_EQ(outcome, "ok") << c.name;
    // An existing file keeps its spelling and a created one takes the caller's. Both names are
    // removed around each case, so no case sees the file of another.
    EXPECT_EQ(Names(wd_), std::vector<std::string>{c.exists ? "notify.bbs" : "NOTIFY.BBS"})
        << c.name;
    EXPECT_EQ(Get(At(c.exists ? "notify.bbs" : "NOTIFY.BBS")), Bytes(c.after)) << c.name;
    ::unlink(At("NOTIFY.BBS").c_str());
  }
}

// Each refusal comes from the constructor, before any text is written. The listing at the end
// shows that none of them left a new file behind.
TEST_F(FilesTest, AppendRefusesWhatCannotBeWritten) {
  Put(At("Locked.ans"), "kept", 0444);
  ASSERT_EQ(::mkdir(At("Screens").c_str(), 0777), 0);
  FileSystem fs(wd_);
  EXPECT_EQ(Outcome([&] { AppendFile out(fs, "locked.ans"); }), "kOther") << "read-only";
  EXPECT_EQ(Get(At("Locked.ans")), "kept");
  EXPECT_EQ(Outcome([&] { AppendFile out(fs, "screens"); }), "kOther") << "directory";
  EXPECT_EQ(Outcome([&] { AppendFile out(fs, "users\\1234.ans"); }), "kOther")
      << "missing directory";
  EXPECT_EQ(Outcome([&] { AppendFile out(fs, "screens\\"); }), "kOther") << "bad name";
  EXPECT_EQ(Names(wd_), (std::vector<std::string>{"Locked.ans", "Screens"}));
  EXPECT_TRUE(Names(At("Screens")).empty());
}

// The lock is tested from a child process with an open of its own: 1 while the file is held, 0 as
// soon as Close has returned.
TEST_F(FilesTest, AppendHoldsTheLockUntilClosed) {
  FileSystem fs(wd_);
  AppendFile out(fs, "notify.ans");
  out.Write("line");
  EXPECT_EQ(TryLockElsewhere(At("notify.ans")), 1);
  out.Close();
  EXPECT_EQ(TryLockElsewhere(At("notify.ans")), 0);
  EXPECT_EQ(Get(At("notify.ans")), "line");
  EXPECT_EQ(Outcome([&] { out.Write("more"); }), "kOther");
}

TEST_F(FilesTest, AppendWritesOutLargeTextWhole) {
  std::string expected;
  for (int i = 0; expected.size() < 200 * 1024; ++i) expected += std::to_string(i) + "\r\n";
  // The Ctrl-Z stands at offset 5 and is overwritten, so the file ends up 5 bytes longer than the
  // text and not 6.
  Put(At("big.bbs"), Bytes("start{1A}"));
  FileSystem fs(wd_);
  AppendFile out(fs, "big.bbs");
  // 777 divides neither the text nor a power of two, so the writes meet the edges of a buffer at
  // changing places.
  for (size_t i = 0; i < expected.size(); i += 777) out.Write(expected.substr(i, 777));
  out.Close();
  std::string got = Get(At("big.bbs"));
  EXPECT_EQ(got.size(), expected.size() + 5);
  EXPECT_TRUE(got == "start" + expected);
}

// ---- the run's lock ----

TEST_F(FilesTest, LockFileIsExclusiveBetweenProcesses) {
  FileSystem fs(wd_);
  std::unique_ptr<LockFile> lock = LockFile::Acquire(fs, "Quorvane.lck", std::chrono::seconds(1));
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"Quorvane.lck"});
  // The file carries no content; it exists to be locked.
  EXPECT_EQ(Get(At("Quorvane.lck")), "");

  auto other_node = [this] {
    return InChild([this] {
      FileSystem other(wd_);
      // A short limit, since the lock is not given up while the child waits: the null result means
      // that the time ran out.
      auto got = LockFile::Acquire(other, "QUORVANE.LCK", std::chrono::milliseconds(30));
      return got == nullptr ? 1 : 0;
    });
  };
  EXPECT_EQ(other_node(), 1) << "while held";
  // Destroying the object is what releases the lock.
  lock.reset();
  EXPECT_EQ(other_node(), 0) << "after release";
  EXPECT_EQ(Names(wd_), std::vector<std::string>{"Quorvane.lck"});
}

// A directory is a failure and must not come back as a null result, which would read as "held by
// another".
TEST_F(FilesTest, LockFileRefusesADirectory) {
  ASSERT_EQ(::mkdir(At("Quorvane.lck").c_str(), 0777), 0);
  FileSystem fs(wd_);
  EXPECT_EQ(Outcome([&] { LockFile::Acquire(fs, "Quorvane.lck", std::chrono::seconds(1)); }),
            "kOther");
}

// ---- what is not a regular file ----

TEST_F(FilesTest, EveryOpenRefusesWhatIsNotARegularFileWithoutWaiting) {
  // Each kind of entry made at `path`: a FIFO (no writer, no reader), a link to a device
  // that never ends, a socket.
  static const struct {
    const char* name;
    // Plain function pointers are enough, as the lambdas in the table capture nothing.
    bool (*make)(const std::string& path);
  } kinds[] = {
      {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0666) == 0; }},
      {"character device",
       [](const std::string& path) { return ::symlink("/dev/zero", path.c_str()) == 0; }},
      {"socket",
       [](const std::string& path) {
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // sun_path has a fixed size. The path must be shorter than it, so that the zero from the
         // initialisation still ends the name.
         if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
         std::copy(path.begin(), path.end(), address.sun_path);
         // The socket stays bound after its descriptor is closed; nothing listens.
         bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         ::close(fd);
         return bound;
       }},
  };
  static const struct {
    const char* name;
    void (*open)(FileSystem& fs);
  } openers[] = {
      {"read", [](FileSystem& fs) { InputFile in(fs, "Entry.dat"); }},
      {"exists", [](FileSystem& fs) { (void)fs.FileExists("entry.dat"); }},
      {"replace", [](FileSystem& fs) { ReplacementFile out(fs, "ENTRY.DAT"); }},
      {"append",
       [](FileSystem& fs) {
         AppendFile out(fs, "entry.dat");
         out.Write("x");
         out.Close();
       }},
      {"lock", [](FileSystem& fs) { LockFile::Acquire(fs, "entry.dat", std::chrono::seconds(1)); }},
      {"read by host path",
       [](FileSystem& fs) { InputFile in(fs, HostPath{fs.ResolveForWrite("entry.dat")}); }},
      {"replace by host path",
       [](FileSystem& fs) { ReplacementFile out(fs, HostPath{fs.ResolveForWrite("entry.dat")}); }},
  };
  for (const auto& kind : kinds) {
    for (const auto& opener : openers) {
      const std::string name = std::string(opener.name) + " of a " + kind.name;
      // Takes away the entry of the round before, because mkfifo, symlink and bind all fail when
      // the name exists.
      std::filesystem::remove(At("entry.dat"));
      ASSERT_TRUE(kind.make(At("entry.dat"))) << name;
      // In a child with a watchdog of 30 s: a hung open is killed and fails the case.
      int status = InChild([&] {
        ::alarm(30);
        FileSystem fs(wd_);
        std::string outcome = Outcome([&] { opener.open(fs); });
        // Only kOther passes: an open that succeeds or reports a missing file gives 1.
        return outcome == "kOther" ? 0 : 1;
      });
      // -1 means the child was ended by a signal, here the alarm, and the message calls that hung.
      EXPECT_EQ(status, 0) << name << (status == -1 ? ": hung" : ": not refused as kOther");
      // The entry itself must still be there, with no temporary or new file beside it.
      EXPECT_EQ(Names(wd_), std::vector<std::string>{"entry.dat"}) << name;
    }
  }
}

// An open that finds no regular file closes what it opened before it fails, and a look at
// a file closes the file it read: no descriptor is left behind by either.
TEST_F(FilesTest, RefusedOpensAndLooksLeaveNoDescriptorOpen) {
  ASSERT_EQ(::mkfifo(At("pipe.dat").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("/dev/zero", At("zero.dat").c_str()), 0);
  // 200 + 4 bytes put the Ctrl-Z at offset 204, and with it and "after" the file is 210 bytes
  // long.
  Put(At("log.bbs"), std::string(200, 'x') + "tail\x1A" + "after");
  static const struct {
    const char* name;
    void (*open)(FileSystem& fs, const std::string& dos_path);
  } openers[] = {
      {"read", [](FileSystem& fs, const std::string& path) { InputFile in(fs, path); }},
      {"append", [](FileSystem& fs, const std::string& path) { AppendFile out(fs, path); }},
      {"lock",
       [](FileSystem& fs, const std::string& path) {
         LockFile::Acquire(fs, path, std::chrono::milliseconds(0));
       }},
  };
  // The count before anything is opened; the later counts must come back to exactly this one.
  const int descriptors = OpenDescriptorCount();
  FileSystem fs(wd_);
  for (const char* entry : {"PIPE.DAT", "zero.dat"}) {
    for (const auto& opener : openers) {
      const std::string name = std::string(opener.name) + " of " + entry;
      EXPECT_EQ(Outcome([&] { opener.open(fs, entry); }), "kOther") << name;
      EXPECT_EQ(OpenDescriptorCount(), descriptors) << name;
    }
  }

  // The last 128 of 210 bytes start at offset 82, so the Ctrl-Z at 204 is found and is the place
  // to append. A missing file would be started at 0, and a FIFO has no position at all.
  EXPECT_EQ(AppendPositionOf(fs, "LOG.BBS"), std::optional<std::uint64_t>(204));
  EXPECT_EQ(AppendPositionOf(fs, "missing.bbs"), std::optional<std::uint64_t>(0));
  EXPECT_EQ(AppendPositionOf(fs, "pipe.dat"), std::nullopt);
  // Only 3 bytes are asked for, yet `size` gives the length of the whole file.
  const std::optional<ContentLook> look = LookAtContent(fs, "log.bbs", 3);
  ASSERT_TRUE(look.has_value());
  EXPECT_TRUE(look->exists);
  EXPECT_EQ(look->bytes, "xxx");
  EXPECT_EQ(look->size, 210u);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// ---- closing ----

// A failure that leaves the scope of open files closes each of them as its clean-up: the
// input closed, the uncommitted replacement's temporary file gone, the append's bytes
// written and its lock released. A file its owner closed stays closed.
TEST_F(FilesTest, AFailureLeavingTheScopeClosesEveryFileInIt) {
  Put(At("in.txt"), "input");
  Put(At("Quorvane.dat"), "old");
  const int descriptors = OpenDescriptorCount();
  FileSystem fs(wd_);
  // Neither 0 nor 1, so a body that fails before the lock is tried cannot pass for either answer.
  int lock_inside = -1;
  bool temporary_inside = false;
  EXPECT_EQ(Outcome([&] {
              InputFile in(fs, "in.txt");
              ReplacementFile out(fs, "quorvane.dat");
              out.Write("new");
              AppendFile log(fs, "notify.bbs");
              log.Write("written before the end");
              // Looked at while the files are open, because by the time Outcome returns the
              // clean-up has taken the evidence away.
              temporary_inside = HasTemporary(wd_);
              lock_inside = TryLockElsewhere(At("notify.bbs"));
              // Thrown with all three files open, so their destructors do the closing while the
              // exception passes.
              Fail(FailureKind::kOther, "a failure with every file open");
            }),
            "kOther");
  EXPECT_TRUE(temporary_inside);
  EXPECT_EQ(lock_inside, 1);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_FALSE(HasTemporary(wd_));
  EXPECT_EQ(Get(At("Quorvane.dat")), "old");
  // Appended text survives the failure while the replacement is dropped: log lines are kept as
  // they come, a replacement counts only as a whole.
  EXPECT_EQ(Get(At("notify.bbs")), "written before the end");
  EXPECT_EQ(TryLockElsewhere(At("notify.bbs")), 0);

  // The second half closes by hand: the later use must fail, and the destructors must not close
  // anything again.
  InputFile in(fs, "in.txt");
  in.Close();
  char byte;
  EXPECT_EQ(Outcome([&] { in.Read(&byte, 1); }), "kOther");
  ReplacementFile out(fs, "quorvane.dat");
  out.Write("committed");
  out.Commit();
  // A second Commit is refused and leaves the committed content as it is.
  EXPECT_EQ(Outcome([&] { out.Commit(); }), "kOther");
  EXPECT_EQ(Get(At("Quorvane.dat")), "committed");
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// ---- the fault seam ----

// Reads a file, replaces another and appends to a third.
void SmallRun(FileSystem& fs) {
  {
    InputFile in(fs, "in.txt");
    // Large enough for the whole of "input", so the single Read is a single operation.
    char buffer[64];
    in.Read(buffer, sizeof buffer);
    in.Close();
  }
  {
    ReplacementFile out(fs, "Quorvane.dat");
    // The two writes are gathered and reach the disk as one, which the expected log shows as "new
    // records" at offset 0.
    out.Write("new ");
    out.Write("records");
    out.Commit();
  }
  {
    AppendFile log(fs, "notify.bbs");
    log.Write("notice");
    log.Close();
  }
}

// Writes down every operation as "<kind> <name>" (a file's name, a directory's name
// without its trailing "/"), then "@<offset> <bytes>" for a write, "to <size>" for a
// truncate, "-> <name>" for a rename, and a "*" after the kind of a clean-up operation.
class OperationLog : public FileOperationObserver {
 public:
  void Before(const FileOperationEvent& operation) override {
    std::string line = FileOperationName(operation.kind);
    // An operation that may not fail is clean-up, done when a file is left behind rather than
    // closed by its owner.
    if (!operation.may_fail) line += "*";
    std::string_view path = operation.path;
    // filename() of a path that ends in a slash is empty, so the slash goes first. A lone "/" is
    // left as it is.
    if (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    line += " " + std::filesystem::path(std::string(path)).filename().string();
    if (operation.kind == FileOperation::kWrite) {
      line += " @" + std::to_string(operation.offset) + " " + std::string(operation.bytes);
    }
    if (operation.kind == FileOperation::kTruncate) {
      // For a truncate the event carries the new size in `offset`.
      line += " to " + std::to_string(operation.offset);
    }
    if (operation.kind == FileOperation::kRename) {
      line += " -> " + std::filesystem::path(std::string(operation.target)).filename().string();
    }
    // The line holds copies of the event's texts, so it does not depend on them after the call.
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

TEST_F(FilesTest, ObserverIsToldOfEveryOperationWithItsBytes) {
  Put(At("in.txt"), "input");
  Put(At("Quorvane.dat"), "old");
  // The Ctrl-Z at offset 3 brings the truncate step into the log, which a file without one does
  // not have.
  Put(At("notify.bbs"), Bytes("log{1A}stale"));
  // Declared outside the block, so it outlives the FileSystem and the files that report to it.
  OperationLog log;
  {
    FileSystem fs(wd_, EnvironmentDrives(), &log);
    SmallRun(fs);
    // New files take a shorter way: nothing to read or cut at size 0, but their folder is synced
    // because the name is new.
    AppendFile created(fs, "New.ans");
    created.Write("first");
    created.Close();
    {
      InputFile sized(fs, "in.txt");
      EXPECT_EQ(sized.Size(), 5u);
    }
    // The result is a temporary, so the lock is taken and released again within this one
    // statement.
    EXPECT_NE(LockFile::Acquire(fs, "Node.lck", std::chrono::milliseconds(0)), nullptr);
    // Never committed: its text does not reach the disk, and only the creation and the clean-up
    // show in the log, the latter as the block ends.
    ReplacementFile abandoned(fs, "LastTen.ans");
    abandoned.Write("never committed");
  }
  const std::string temp = "Quorvane.dat." + std::to_string(::getpid()) + ".tmp";
  const std::string abandoned = "LastTen.ans." + std::to_string(::getpid()) + ".tmp";
  // The order is part of what is promised. A replacement is synced and closed before the rename,
  // and its folder synced after it, so the name never leads to half-written content. An append
  // takes the lock before it asks for the size, which could otherwise change under it.
  const std::vector<std::string> expected = {
      "open in.txt",
      "read in.txt",
      "close in.txt",
      "remove* " + temp,
      "create " + temp,
      "write " + temp + " @0 new records",
      "sync-file " + temp,
      "close " + temp,
      "rename " + temp + " -> Quorvane.dat",
      "sync-dir wd",
      "open notify.bbs",
      "lock notify.bbs",
      "size notify.bbs",
      "read notify.bbs",
      "truncate notify.bbs to 3",
      "write notify.bbs @3 notice",
      "sync-file notify.bbs",
      "close notify.bbs",
      "create New.ans",
      "lock New.ans",
      "size New.ans",
      "write New.ans @0 first",
      "sync-file New.ans",
      "sync-dir wd",
      "close New.ans",
      "open in.txt",
      "size in.txt",
      "close* in.txt",
      "create Node.lck",
      "lock Node.lck",
      "close* Node.lck",
      "remove* " + abandoned,
      "create " + abandoned,
      "close* " + abandoned,
      "remove* " + abandoned,
  };
  EXPECT_EQ(log.lines, expected);
  EXPECT_EQ(Get(At("notify.bbs")), "lognotice");
}

// Runs SmallRun once to count its operations, then once for each operation and each failure kind
// with a fault at that place.
TEST_F(FilesTest, FaultSeamFailsEachOperationInTurn) {
  // Also called before each round, since a run that gets far enough changes the files.
  auto prepare = [this] {
    Put(At("in.txt"), "input");
    Put(At("Quorvane.dat"), "old");
    Put(At("notify.bbs"), "log");
  };
  prepare();
  FaultAt counter;
  {
    FileSystem fs(wd_, EnvironmentDrives(), &counter);
    SmallRun(fs);
  }
  // open, read, close; create, write, sync-file, close, rename, sync-dir; open, lock,
  // size, read, write, sync-file, close.
  const long operations = counter.count();
  // Clean-up is not counted: the removal of a stale temporary file is in the log of the test above
  // but not among these 16. Nor is there a truncate, as "log" holds no Ctrl-Z.
  EXPECT_EQ(operations, 16);
  // Counted from 1: three operations for reading, then create, write, sync-file, close and rename.
  const long rename = 8;
  // Nine operations come before the append; open, lock, size and read are 10 to 13.
  const long append_write = 14;

  const int descriptors = OpenDescriptorCount();
  // Both kinds have to come out of SmallRun unchanged, wherever the fault strikes.
  for (FailureKind kind : {FailureKind::kOther, FailureKind::kMissingFile}) {
    for (long n = 1; n <= operations; ++n) {
      std::string name = "operation " + std::to_string(n) +
                         (kind == FailureKind::kOther ? " kOther" : " kMissingFile");
      prepare();
      FaultAt fault(n, kind);
      FileSystem fs(wd_, EnvironmentDrives(), &fault);
      std::string outcome = Outcome([&] { SmallRun(fs); });
      EXPECT_EQ(outcome, kind == FailureKind::kOther ? "kOther" : "kMissingFile") << name;
      // The count stops at the fault: after it only clean-up runs, and nothing else is attempted.
      EXPECT_EQ(fault.count(), n) << name;
      ASSERT_EQ(OpenDescriptorCount(), descriptors) << name;  // a kept descriptor could keep a lock
      EXPECT_FALSE(HasTemporary(wd_)) << name;
      // The fault takes the place of the operation, so at 8 the rename has not happened and the
      // old content stands; from 9, the sync of the folder, the new content is in place.
      EXPECT_EQ(Get(At("Quorvane.dat")), n > rename ? "new records" : "old") << name;
      // In the same way a fault at 14 leaves "log", and one at 15, the sync, finds "lognotice"
      // already written.
      EXPECT_EQ(Get(At("notify.bbs")), n > append_write ? "lognotice" : "log") << name;
    }
  }
  prepare();
  // One past the last operation, so the fault is never reached and the run must succeed, which
  // confirms the count.
  FaultAt beyond(operations + 1);
  FileSystem fs(wd_, EnvironmentDrives(), &beyond);
  EXPECT_EQ(Outcome([&] { SmallRun(fs); }), "ok");
}

// ---- host paths and folders ----

TEST_F(PathTest, ResolvesDosFoldersToHostFolders) {
  static const struct {
    const char* name;
    std::string_view folder;
    const char* expected;  // a host path, or the kind of failure
  } cases[] = {
      {"empty: the working directory", ""sv, "<r>/wd"},
      {"with its separator, in another case", "screens\\"sv, "<r>/wd/Screens"},
      {"without a separator", "SCREENS"sv, "<r>/wd/Screens"},
      {"drive alone", "C:"sv, "<r>/drive"},
      {"drive folder with a trailing slash", "e:"sv, "<r>/drive"},
      {"folder on a drive", "c:\\DATA\\"sv, "<r>/drive/Data"},
      {"from the root", "\\<R>\\WD\\screens"sv, "<r>/wd/Screens"},
      {"dot and dot-dot kept for the system", ".\\screens\\..\\"sv, "<r>/wd/./Screens/.."},
      {"missing folder", "nodir\\"sv, "kOther"},
      {"missing folder on the way", "nodir\\screens\\"sv, "kOther"},
      {"a file", "a.txt"sv, "kOther"},
      {"a file with a separator", "screens\\last.ans\\"sv, "kOther"},
      {"NUL byte", "scr\0eens"sv, "kOther"},
  };
  FileSystem fs(wd_, Drives());
  for (const auto& c : cases) {
    std::string host;
    std::string outcome = Outcome([&] { host = fs.ResolveFolder(Expand(c.folder)); });
    // Compared as plain text, unlike in the test of file names, so that kept "." and ".." and a
    // dropped trailing slash are seen.
    EXPECT_EQ(outcome == "ok" ? host : outcome, Expand(c.expected)) << c.name;
  }
}

TEST_F(FilesTest, HostPathsAreOpenedAsTheyStand) {
  // On POSIX "\" is a byte of a name: as a DOS path it would name a folder "odd".
  Put(At("odd\\name.txt"), "odd");
  FileSystem fs(wd_);
  InputFile in(fs, HostPath{At("odd\\name.txt")});
  char buffer[8] = {};
  ASSERT_EQ(in.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "odd");
  in.Close();
  // Read as a DOS path, the backslash separates, and the folder "odd" does not exist.
  EXPECT_EQ(Outcome([&] { InputFile dos(fs, "odd\\name.txt"); }), "kOther");
  // No search for another case is made for a host path: the name has to match byte for byte.
  EXPECT_EQ(Outcome([&] { InputFile other_case(fs, HostPath{At("ODD\\name.txt")}); }), "kOther");

  ReplacementFile out(fs, HostPath{At("new\\one.png")});
  out.Write("picture");
  EXPECT_FALSE(Present(At("new\\one.png")));
  out.Commit();
  EXPECT_EQ(Get(At("new\\one.png")), "picture");
  EXPECT_FALSE(HasTemporary(wd_));
  Put(At("kept.png"), "old", 0444);
  // The read-only rule for replacements holds for host paths as well.
  EXPECT_EQ(Outcome([&] { ReplacementFile read_only(fs, HostPath{At("kept.png")}); }), "kOther");
  EXPECT_EQ(Get(At("kept.png")), "old");
}

TEST_F(FilesTest, HostFoldersAreListedAndInspectedWithLinksFollowed) {
  ASSERT_EQ(::mkdir(At("sub").c_str(), 0777), 0);
  Put(At("file.ans"), "12345");
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("file.ans", At("to-file").c_str()), 0);
  ASSERT_EQ(::symlink("sub", At("to-sub").c_str()), 0);
  // The target need not exist for the link to be made; this entry is a link whose kind is
  // "missing".
  ASSERT_EQ(::symlink("nowhere", At("dangling").c_str()), 0);

  std::vector<HostFolderEntry> entries = ListHostFolder(wd_);
  std::sort(entries.begin(), entries.end(),
            [](const HostFolderEntry& a, const HostFolderEntry& b) { return a.name < b.name; });
  std::vector<std::string> listed;
  for (const HostFolderEntry& entry : entries) {
    // Indexed by the value of `kind`, so the words must stand in the order of the enumeration.
    static const char* const kKinds[] = {"missing", "file", "folder", "other"};
    listed.push_back(entry.name + " " + kKinds[static_cast<int>(entry.kind)] +
                     (entry.link ? " link" : ""));
  }
  EXPECT_EQ(listed,
            (std::vector<std::string>{"dangling missing link", "fifo other", "file.ans file",
                                      "sub folder", "to-file file link", "to-sub folder link"}));
  EXPECT_EQ(Outcome([&] { ListHostFolder(At("none")); }), "kOther");
  // A file is not an empty folder: listing it fails.
  EXPECT_EQ(Outcome([&] { ListHostFolder(At("file.ans")); }), "kOther");

  // 22 December 2026, 10:47:12 local time.
  std::tm local{};
  // std::tm counts years from 1900 and months from 0, so 2026 is 126 and December is 11.
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 22;
  local.tm_hour = 10;
  local.tm_min = 47;
  local.tm_sec = 12;
  // -1 lets mktime find out whether summer time applies, so the test does not depend on the time
  // zone.
  local.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, At("file.ans").c_str(), times, 0), 0);
  // Asked through the link: the size of 5 and the time are those of "file.ans", not of the link.
  HostPathFacts facts = InspectHostPath(At("to-file"));
  EXPECT_EQ(facts.kind, HostKind::kFile);
  EXPECT_EQ(facts.size, 5u);
  const ClockReading& m = facts.modified;
  // The reading counts months from 1, so 11 in std::tm comes back as 12.
  EXPECT_EQ(std::vector<int>({m.year, m.month, m.day, m.hour, m.minute, m.second}),
            std::vector<int>({2026, 12, 22, 10, 47, 12}));
  EXPECT_EQ(InspectHostPath(At("to-sub")).kind, HostKind::kFolder);
  EXPECT_EQ(InspectHostPath(At("fifo")).kind, HostKind::kOther);
  EXPECT_EQ(InspectHostPath(At("dangling")).kind, HostKind::kMissing);
  EXPECT_EQ(InspectHostPath(At("none")).kind, HostKind::kMissing);
}

TEST_F(FilesTest, HostFoldersAreMadeWithTheFoldersOnTheWay) {
  // Neither "out" nor "pictures" exists yet, and the trailing slash asks for no further folder.
  MakeHostFolders(At("out/pictures/"));
  EXPECT_EQ(InspectHostPath(At("out/pictures")).kind, HostKind::kFolder);
  MakeHostFolders(At("out"));  // there already
  Put(At("file"), "x");
  // The name is taken by a file, so the call must fail although the system only says that the
  // entry exists.
  EXPECT_EQ(Outcome([&] { MakeHostFolders(At("file")); }), "kOther");
  EXPECT_EQ(Outcome([&] { MakeHostFolders(At("file/below")); }), "kOther");
  EXPECT_EQ(Get(At("file")), "x");
}

// Works on the text alone: the paths in the table need not exist, and a final slash, "." or ".."
// leaves a slash at the end.
TEST_F(FilesTest, AbsoluteHostPathsAreLexicallyNormal) {
  std::string cwd = std::filesystem::current_path().string();
  static const struct {
    const char* path;
    const char* expected;  // "<cwd>" is the working directory
  } cases[] = {
      {"/a/b", "/a/b"},
      {"/a/./b/../c", "/a/c"},
      {"//a///b", "/a/b"},
      {"/a/b/", "/a/b/"},
      {"/a/b/.", "/a/b/"},
      {"/a/b/..", "/a/"},
      {"/a/../..", "/"},
      {"/..", "/"},
      {"/", "/"},
      {"/a/..b/.c", "/a/..b/.c"},
      {"odd\\name", "<cwd>/odd\\name"},
      {"x/../y", "<cwd>/y"},
  };
  for (const auto& c : cases) {
    std::string expected = c.expected;
    // 5 is the length of "<cwd>". With "/" as the working directory nothing is put in front, as
    // the rest already starts with a slash.
    if (expected.starts_with("<cwd>")) expected = (cwd == "/" ? "" : cwd) + expected.substr(5);
    EXPECT_EQ(AbsoluteHostPath(c.path), expected) << c.path;
  }
}

TEST_F(FilesTest, CanonicalHostPathsResolveLinksAsFarAsThePathIsThere) {
  ASSERT_EQ(::mkdir(At("real").c_str(), 0777), 0);
  Put(At("real/file"), "x");
  ASSERT_EQ(::symlink("real", At("link").c_str()), 0);
  // The expected start is itself canonical, since the temporary folder may be reached through a
  // link.
  const std::string real = std::filesystem::canonical(At("real")).string();
  static const struct {
    const char* path;      // below the working directory
    const char* expected;  // below `real`
  } cases[] = {
      {"real", ""},           {"link/", ""},
      {"link/file", "/file"}, {"./link/../real/file", "/file"},
      {"link/new", "/new"},   {"link/new/deeper/../x", "/new/x"},
  };
  for (const auto& c : cases) {
    // Where the path stops existing, the rest is folded as text: in "link/new/deeper/../x" only
    // "link" is there, so it is resolved, and "new/deeper/../x" becomes "new/x".
    EXPECT_EQ(CanonicalHostPath(At(c.path)), real + c.expected) << c.path;
  }
  // The root already ends in a slash and must not get a second one.
  EXPECT_EQ(HostPathIn("/", "x"), "/x");
  EXPECT_EQ(HostPathIn(real, "x"), real + "/x");
}

}  // namespace
}  // namespace quorvane::test
