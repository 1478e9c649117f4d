// The file layer on Windows: what its own calls make of the file rules (names from CP437,
// drive letters and shares, the read-only attribute, sharing with other nodes, the lock
// byte, the append position after a cut or after another node's append, sizes past 4 GiB,
// a replacement whose target another process holds open).
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_path.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/byte_notation.h"
#include "tests/support/host.h"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using test::BbsDir;
using test::Bytes;
using test::LockedFile;
using test::RemoveDirectoryTree;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// "ok", or the kind of the RunFailure that `body` throws.
std::string Outcome(const std::function<void()>& body) {
  try {
    body();
  } catch (const RunFailure& failure) {
    return failure.kind() == FailureKind::kMissingFile ? "kMissingFile" : "kOther";
  }
  return "ok";
}

// The names in `dir` as Windows has them.
std::vector<std::wstring> Names(const std::string& dir) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().wstring());
  }
  std::sort(names.begin(), names.end());
  return names;
}

HANDLE OpenOther(const std::wstring& path, DWORD access, DWORD share) {
  return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr);
}

class WindowsFiles : public ::testing::Test {
 protected:
  std::wstring Wide(const std::string& relative) const {
    return fs::path(dir_.Path(relative)).wstring();
  }
  std::string ReadWide(const std::wstring& name) const {
    std::ifstream in(fs::path(dir_.root()) / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void AppendAndClose(const std::string& dos_path, const std::string& text) {
    AppendFile out(fs_, dos_path);
    out.Write(text);
    out.Close();
  }

  BbsDir dir_;
  FileSystem fs_{dir_.root(), [](char) { return std::string(); }};
};

// The cut is SetFilePointerEx and SetEndOfFile, and every later write goes to the end the
// file has then: right after the cut, or after what another node appended while this one
// waited for the lock.
TEST_F(WindowsFiles, AppendsLandRightAfterTheCutAndAfterOtherNodes) {
  static const struct {
    const char* name;
    const char* before;
    const char* other_node;  // appended under the lock while this run waits for it
    const char* text;
    const char* after;
  } cases[] = {
      {"cut at a Ctrl-Z that ends the file", "abc{1A}", "", "def", "abcdef"},
      {"cut at a Ctrl-Z with stale bytes after it", "{61*300}{1A}stale{0D}{0A}", "", "new",
       "{61*300}new"},
      {"Ctrl-Z as the first byte", "{1A}xyz", "", "new", "new"},
      {"two writes after a cut", "abc{1A}zz", "", "de|f{0D}{0A}", "abcdef{0D}{0A}"},
      {"another node appended while this one waited", "abc", "NODE2{0D}{0A}", "mine",
       "abcNODE2{0D}{0A}mine"},
      {"another node's end-of-file mark is cut", "abc{1A}", "NODE2{1A}", "mine", "abcNODE2mine"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir_.Write("notify.bbs", Bytes(c.before));
    std::string outcome = "not run";
    {
      LockedFile other(dir_.Path("notify.bbs"));
      ASSERT_TRUE(other.ok());
      std::thread run([&] {
        outcome = Outcome([&] {
          AppendFile out(fs_, "NOTIFY.BBS");
          std::string text = Bytes(c.text);
          for (size_t bar; (bar = text.find('|')) != std::string::npos; text.erase(0, bar + 1)) {
            out.Write(text.substr(0, bar));
          }
          out.Write(text);
          out.Close();
        });
      });
      // The run is waiting for the lock (or will be): the other node's bytes go in first.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (*c.other_node != '\0') {
        if (dir_.Read("notify.bbs").find('\x1A') != std::string::npos) {
          const std::string now = dir_.Read("notify.bbs");
          ASSERT_TRUE(other.Truncate(now.find('\x1A')));
        }
        ASSERT_TRUE(other.Append(Bytes(c.other_node)));
      }
      other.Close();
      run.join();
    }
    EXPECT_EQ(outcome, "ok");
    EXPECT_EQ(dir_.Read("notify.bbs"), Bytes(c.after));
  }
}

TEST_F(WindowsFiles, ReadOnlyAttributeIsAWriteFailureAndKeepsTheContent) {
  dir_.Write("LASTTEN.ans", "old screen");
  dir_.Write("SYSOP.bbs", "old notices");
  for (const char* name : {"LASTTEN.ans", "SYSOP.bbs"}) {
    ASSERT_TRUE(SetFileAttributesW(Wide(name).c_str(), FILE_ATTRIBUTE_READONLY));
  }
  EXPECT_EQ(Outcome([&] { ReplacementFile out(fs_, "lastten.ans"); }), "kOther");
  EXPECT_EQ(Outcome([&] { AppendAndClose("sysop.bbs", "more"); }), "kOther");
  EXPECT_EQ(dir_.Read("LASTTEN.ans"), "old screen");
  EXPECT_EQ(dir_.Read("SYSOP.bbs"), "old notices");
  EXPECT_EQ(Names(dir_.root()), (std::vector<std::wstring>{L"LASTTEN.ans", L"SYSOP.bbs"}));

  // Without the attribute both go through.
  for (const char* name : {"LASTTEN.ans", "SYSOP.bbs"}) {
    ASSERT_TRUE(SetFileAttributesW(Wide(name).c_str(), FILE_ATTRIBUTE_NORMAL));
  }
  ReplacementFile out(fs_, "lastten.ans");
  out.Write("new screen");
  out.Commit();
  AppendAndClose("sysop.bbs", " and more");
  EXPECT_EQ(dir_.Read("LASTTEN.ans"), "new screen");
  EXPECT_EQ(dir_.Read("SYSOP.bbs"), "old notices and more");
}

// Other nodes and the BBS itself may read, write and delete a file while the run has it
// open, and the run's lock keeps none of them from its bytes.
TEST_F(WindowsFiles, OpenFilesAreSharedAndTheLockStaysAdvisory) {
  dir_.Write("callers.log", "log");
  dir_.Write("SYSOP.ans", "notices");
  InputFile in(fs_, "CALLERS.LOG");
  HANDLE other = OpenOther(Wide("callers.log"), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll);
  EXPECT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  CloseHandle(other);

  AppendFile out(fs_, "sysop.ans");
  out.Write(" and one more");
  EXPECT_TRUE(LockedFile::IsLockedByAnother(dir_.Path("SYSOP.ans")));
  other = OpenOther(Wide("SYSOP.ans"), GENERIC_READ | GENERIC_WRITE, kShareAll);
  ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
  char bytes[7] = {};
  DWORD got = 0;
  EXPECT_TRUE(ReadFile(other, bytes, sizeof bytes, &got, nullptr)) << GetLastError();
  EXPECT_EQ(std::string(bytes, got), "notices");
  CloseHandle(other);

  // The busy test fails at once while another holds the lock.
  EXPECT_EQ(LockFile::Acquire(fs_, "SYSOP.ans", std::chrono::milliseconds(0)), nullptr);
  out.Close();
  EXPECT_FALSE(LockedFile::IsLockedByAnother(dir_.Path("SYSOP.ans")));
  EXPECT_NE(LockFile::Acquire(fs_, "SYSOP.ans", std::chrono::milliseconds(0)), nullptr);
  EXPECT_EQ(dir_.Read("SYSOP.ans"), "notices and one more");
}

// A reader that holds the target open without letting it be deleted makes the move fail
// for as long as it holds it; the replacement waits for it and then takes its place.
TEST_F(WindowsFiles, ReplacementWaitsForAProcessThatHoldsTheTargetOpen) {
  dir_.Write("LASTTEN.bbs", "old");
  HANDLE reader = OpenOther(Wide("LASTTEN.bbs"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  std::thread release([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    CloseHandle(reader);
  });
  std::string outcome = Outcome([&] {
    ReplacementFile out(fs_, "LASTTEN.BBS");
    out.Write("new");
    out.Commit();
  });
  release.join();
  EXPECT_EQ(outcome, "ok");
  EXPECT_EQ(dir_.Read("LASTTEN.bbs"), "new");
  EXPECT_EQ(Names(dir_.root()), std::vector<std::wstring>{L"LASTTEN.bbs"});
}

// Names are CP437 bytes; the file system finds them in any letter case and a replaced file
// keeps the spelling it has on disk.
TEST_F(WindowsFiles, NamesAreCp437AndKeepTheirSpellingOnDisk) {
  // 0x81 is "ü", 0x9A "Ü", 0x84 "ä" in CP437.
  {
    ReplacementFile out(fs_, "M\x81ller.ans");
    out.Write("one");
    out.Commit();
  }
  EXPECT_EQ(Names(dir_.root()), std::vector<std::wstring>{L"M\u00fcller.ans"});
  {
    ReplacementFile out(fs_, "M\x9ALLER.ANS");
    out.Write("two");
    out.Commit();
  }
  AppendAndClose("m\x9Aller.Ans", " more");
  AppendAndClose("B\x84r.bbs", "new");
  EXPECT_EQ(Names(dir_.root()), (std::vector<std::wstring>{L"B\u00e4r.bbs", L"M\u00fcller.ans"}));
  EXPECT_EQ(ReadWide(L"M\u00fcller.ans"), "two more");
  EXPECT_EQ(ReadWide(L"B\u00e4r.bbs"), "new");
}

// Names no Windows file may have are bad names, never an NTFS stream of a file ("a:b") or
// a search pattern; the reserved device names are refused without waiting.
TEST_F(WindowsFiles, BadNamesAndDevicesAreRefused) {
  dir_.Write("a", "file a");
  dir_.MakeDir("SCREENS");
  for (const char* name : {"a:b", "SCREENS\\x:y.ans", "a*", "SCREENS\\?.ans", "x|y", "x\"y"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Outcome([&] { ReplacementFile out(fs_, name); }), "kOther");
    EXPECT_EQ(Outcome([&] { AppendAndClose(name, "text"); }), "kOther");
    EXPECT_EQ(Outcome([&] { InputFile in(fs_, name); }), "kOther");
  }
  EXPECT_EQ(dir_.Read("a"), "file a");
  for (const char* name : {"NUL", "CON", "SCREENS\\nul.ans", "AUX"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Outcome([&] { AppendAndClose(name, "text"); }), "kOther");
    EXPECT_EQ(Outcome([&] {
                ReplacementFile out(fs_, name);
                out.Write("text");
                out.Commit();
              }),
              "kOther");
    // Not a file on disk: either not found or refused, and never read.
    EXPECT_NE(Outcome([&] { InputFile in(fs_, name); }), "ok");
  }
  EXPECT_EQ(Names(dir_.root()), (std::vector<std::wstring>{L"SCREENS", L"a"}));
  EXPECT_TRUE(Names(dir_.Path("SCREENS")).empty());
}

// A drive letter is the real drive, unless QUORVANE_DRIVE_X names a folder for it.
TEST_F(WindowsFiles, DriveLettersAreRealDrivesUnlessAFolderIsSet) {
  const std::string root = fs::absolute(dir_.root()).string();
  const char letter = DriveLetterOf(root);
  ASSERT_NE(letter, 0) << root;
  const std::string drive = root.substr(0, 2);
  const std::string rest = root.substr(2);
  dir_.Write("a.txt", "at the root");
  dir_.MakeDir("Sub");
  dir_.Write("Sub/a.txt", "in the folder");
  auto read = [](FileSystem& fs, const std::string& path) {
    InputFile in(fs, path);
    char buffer[64];
    return std::string(buffer, in.Read(buffer, sizeof buffer));
  };
  const std::string variable = std::string("QUORVANE_DRIVE_") + letter;
  test::SetEnvironment(variable, nullptr);
  test::SetEnvironment("QUORVANE_DRIVE_Q", root.c_str());
  {
    FileSystem fs(".");
    EXPECT_EQ(read(fs, drive + rest + "\\A.TXT"), "at the root");
    EXPECT_EQ(read(fs, "Q:a.txt"), "at the root");
    EXPECT_EQ(read(fs, "q:\\sub\\a.txt"), "in the folder");
  }
  test::SetEnvironment(variable, (root + "\\Sub").c_str());
  {
    FileSystem fs(".");
    EXPECT_EQ(read(fs, drive + "\\a.txt"), "in the folder");
  }
  test::SetEnvironment(variable, nullptr);
  test::SetEnvironment("QUORVANE_DRIVE_Q", nullptr);
}

// \\server\share\... paths reach the share. Under wine a share is a folder of the prefix's
// dosdevices\unc; on Windows the administrative share of the drive, where it is open.
TEST_F(WindowsFiles, UncPathsReachTheShare) {
  std::string share;
  std::string folder;  // the share's folder as a local path
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix == '/') {
    const std::string server_dir = std::string("Z:") + prefix + "/dosdevices/unc/quorvane-test";
    const std::string name = fs::path(dir_.root()).filename().string();
    fs::create_directories(server_dir + "/" + name);
    share = "\\\\quorvane-test\\" + name;
    folder = server_dir + "/" + name;
  } else {
    const std::string root = fs::absolute(dir_.root()).string();
    share = "\\\\localhost\\" + root.substr(0, 1) + "$" + root.substr(2);
    folder = root;
    if (!fs::exists(fs::path(share))) GTEST_SKIP() << share << " is not open here";
  }
  fs::create_directories(folder + "/LOGS");
  { std::ofstream(folder + "/LOGS/Callers.log", std::ios::binary) << "on the share"; }
  FileSystem fs(".");
  {
    InputFile in(fs, share + "\\logs\\CALLERS.LOG");
    char buffer[64];
    EXPECT_EQ(std::string(buffer, in.Read(buffer, sizeof buffer)), "on the share");
  }
  {
    ReplacementFile out(fs, share + "/LOGS/LastTen.bbs");
    out.Write("written to the share");
    out.Commit();
  }
  EXPECT_EQ(Outcome([&] { InputFile in(fs, share + "\\none.txt"); }), "kMissingFile");
  std::ifstream in(folder + "/LOGS/LastTen.bbs", std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "written to the share");
  if (prefix != nullptr) RemoveDirectoryTree(folder);
}

// Offsets are 64-bit: a file past 4 GiB (sparse where the file system can) is read, cut
// and appended to at the right place.
TEST_F(WindowsFiles, FilesPastFourGibibytes) {
  constexpr std::uint64_t kFar = (5ull << 30) + 3;
  {
    HANDLE file = CreateFileW(Wide("big.bbs").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(kFar);
    DWORD written = 0;
    const bool placed = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                        WriteFile(file, "tail\x1Aold", 8, &written, nullptr) && written == 8;
    CloseHandle(file);
    if (!placed) GTEST_SKIP() << "this file system holds no file past 4 GiB";
  }
  AppendAndClose("BIG.BBS", "new");
  InputFile in(fs_, "big.bbs");
  EXPECT_EQ(in.Size(), kFar + 7);
  char bytes[16] = {};
  ASSERT_EQ(in.ReadAt(kFar - 2, bytes, sizeof bytes), 9u);
  EXPECT_EQ(std::string(bytes, 9), std::string("\0\0tailnew", 9));
  ASSERT_EQ(in.Read(bytes, 4), 4u);  // ReadAt left the position at the start
  EXPECT_EQ(std::string(bytes, 4), std::string(4, '\0'));
  in.Close();
  fs::remove(dir_.Path("big.bbs"));
}

// Host paths and folders from Windows's own calls: entries with their CP437 names and
// kinds, the time of change in local time, folders made on the way, absolute and final
// paths with "/" between their components, files opened by their host path.
TEST_F(WindowsFiles, HostFoldersAndPathsComeFromWindowsItself) {
  dir_.MakeDir("SCREENS");
  {
    ReplacementFile out(fs_, HostPath{fs_.ResolveFolder("screens\\") + "/M\x81ller.ans"});
    out.Write("12345");
    out.Commit();
  }
  std::vector<std::string> listed;
  for (const HostFolderEntry& entry : ListHostFolder(dir_.root())) {
    listed.push_back(entry.name + (entry.kind == HostKind::kFolder ? "/" : ""));
  }
  EXPECT_EQ(listed, std::vector<std::string>{"SCREENS/"});
  const std::vector<HostFolderEntry> screens = ListHostFolder(dir_.Path("SCREENS"));
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].name, "M\x81ller.ans");
  EXPECT_EQ(screens[0].kind, HostKind::kFile);
  EXPECT_EQ(Outcome([&] { ListHostFolder(dir_.Path("none")); }), "kOther");

  const std::string file = dir_.Path("SCREENS/M\x81ller.ans");
  {
    // 22 December 2026, 10:47:12 local time.
    SYSTEMTIME local{2026, 12, 2, 22, 10, 47, 12, 0};
    SYSTEMTIME utc{};
    FILETIME when{};
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &when));
    HANDLE handle =
        CreateFileW((Wide("SCREENS") + L"\\M\u00fcller.ans").c_str(), FILE_WRITE_ATTRIBUTES,
                    kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(handle, nullptr, nullptr, &when));
    CloseHandle(handle);
  }
  HostPathFacts facts = InspectHostPath(file);
  EXPECT_EQ(facts.kind, HostKind::kFile);
  EXPECT_EQ(facts.size, 5u);
  const ClockReading& m = facts.modified;
  EXPECT_EQ(std::vector<int>({m.year, m.month, m.day, m.hour, m.minute, m.second}),
            std::vector<int>({2026, 12, 22, 10, 47, 12}));
  EXPECT_EQ(InspectHostPath(dir_.Path("SCREENS")).kind, HostKind::kFolder);
  EXPECT_EQ(InspectHostPath(dir_.Path("none")).kind, HostKind::kMissing);

  InputFile in(fs_, HostPath{file});
  EXPECT_EQ(in.Size(), 5u);
  in.Close();

  MakeHostFolders(dir_.Path("out/pictures"));
  EXPECT_EQ(InspectHostPath(dir_.Path("out/pictures")).kind, HostKind::kFolder);
  EXPECT_EQ(Outcome([&] { MakeHostFolders(file); }), "kOther");

  const std::string absolute = AbsoluteHostPath(dir_.Path("SCREENS\\..\\out\\.\\pictures"));
  EXPECT_EQ(absolute.find('\\'), std::string::npos) << absolute;
  EXPECT_EQ(absolute.substr(1, 2), ":/") << absolute;
  EXPECT_TRUE(absolute.ends_with("/out/pictures")) << absolute;
  EXPECT_EQ(CanonicalHostPath(dir_.Path("screens/../OUT/pictures/new/x")),
            CanonicalHostPath(dir_.Path("out/pictures")) + "/new/x");
}

}  // namespace
}  // namespace quorvane
