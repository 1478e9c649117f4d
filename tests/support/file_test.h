// A test that reads files through the platform layer from a directory of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/line_reader.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane::test {

// The directory is fresh for each test and maps no drive letters.
class FileTest : public ::testing::Test {
 public:
  // Writes `bytes` as the file `name` of the directory.
  void WriteFile(const std::string& name, const std::string& bytes) { dir_.Write(name, bytes); }
  FileSystem& fs() { return fs_; }

 protected:
  // Every line of the file `name`, read one by one.
  std::vector<std::string> AllLines(const std::string& name) {
    LineReader reader(InputFile(fs_, name), name);
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
    return lines;
  }

  BbsDir dir_;
  FileSystem fs_{dir_.root(), [](char) { return std::string(); }};
};

}  // namespace quorvane::test
