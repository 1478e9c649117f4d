// The file system's stand-in: a file of the working directory answered from bytes it was
// handed, as a served run's drop file is.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

// Records the operations told to it.
class Told : public FileOperationObserver {
 public:
  void Before(const FileOperationEvent& operation) override {
    kinds.push_back(operation.kind);
    paths.emplace_back(operation.path);
  }
  std::vector<FileOperation> kinds;
  std::vector<std::string> paths;
};

std::string ReadAll(FileSystem& fs, const std::string& dos_path) {
  InputFile file(fs, dos_path);
  std::string bytes;
  char buffer[3];
  for (size_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
  file.Close();
  return bytes;
}

// Its bytes are read by the bare name in any letter case, never the disk's file of that
// name; every operation is told under the host path the file would have; any other path,
// the same file by another way included, is the disk's.
TEST(StandIn, TheBytesHandedAreReadInPlaceOfTheDisksFile) {
  test::BbsDir dir;
  dir.Write("Tribbs.sys", "on disk\r\n");
  dir.MakeDir("SUB");
  dir.Write("SUB/Tribbs.sys", "below\r\n");
  Told told;
  FileSystem fs(dir.root(), [](char) { return std::string(); }, &told);
  fs.SetStandIn({"Tribbs.sys", FileSystem::StandIn::Kind::kBytes, "handed\r\nover\r\n", ""});
  EXPECT_EQ(ReadAll(fs, "TRIBBS.SYS"), "handed\r\nover\r\n");
  EXPECT_EQ(ReadAll(fs, "tribbs.sys"), "handed\r\nover\r\n");
  EXPECT_EQ(ReadAll(fs, "SUB\\Tribbs.sys"), "below\r\n");
  EXPECT_TRUE(fs.FileExists("Tribbs.sys"));
  const PathFacts facts = fs.Inspect("Tribbs.sys");
  EXPECT_EQ(facts.kind, PathFacts::Kind::kRegular);
  EXPECT_EQ(facts.size, 14u);
  EXPECT_EQ(dir.Read("Tribbs.sys"), "on disk\r\n");
  ASSERT_FALSE(told.kinds.empty());
  EXPECT_EQ(told.kinds.front(), FileOperation::kOpen);
  EXPECT_EQ(told.paths.front(), fs.ResolveExisting("Tribbs.sys"));
  EXPECT_NE(std::find(told.kinds.begin(), told.kinds.end(), FileOperation::kClose),
            told.kinds.end());
}

// A stand-in for no file is missing although the disk holds one; one that failed on the
// DOS side fails to open with the other kind, saying why.
TEST(StandIn, MissingAndUnreadableAreAsTheDosSideFoundThem) {
  test::BbsDir dir;
  dir.Write("Tribbs.sys", "on disk\r\n");
  FileSystem fs(dir.root(), [](char) { return std::string(); });
  fs.SetStandIn({"Tribbs.sys", FileSystem::StandIn::Kind::kMissing, "", ""});
  EXPECT_FALSE(fs.FileExists("Tribbs.sys"));
  EXPECT_EQ(fs.Inspect("Tribbs.sys").kind, PathFacts::Kind::kMissing);
  try {
    InputFile file(fs, "Tribbs.sys");
    ADD_FAILURE() << "opened";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kMissingFile);
  }
  fs.SetStandIn({"Tribbs.sys", FileSystem::StandIn::Kind::kUnreadable, "", "DOS error 5"});
  EXPECT_EQ(fs.Inspect("Tribbs.sys").kind, PathFacts::Kind::kOther);
  try {
    InputFile file(fs, "Tribbs.sys");
    ADD_FAILURE() << "opened";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::kOther);
    EXPECT_NE(std::string(failure.what()).find("DOS error 5"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorvane
