// What the fuzz harnesses share: libFuzzer's entry point, the directory every input works
// in, a byte-at-a-time statement of the line rule to hold the line reader against, and
// checks on what the code under test leaves behind (open descriptors, temporary files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "tests/support/bbs_dir.h"
#include "tests/support/checks.h"

namespace quorvane::fuzzing {

using test::BbsDir;
using test::Visible;

// One input, as each harness defines it; libFuzzer's entry point (in fuzz_support.cpp)
// hands every input to it.
void TestOneInput(std::string_view input);

// The directory the inputs of this process work in, made on first use and kept to the
// end, with a file system over it that maps no drive letters.
struct FuzzDirectory {
  BbsDir dir;
  FileSystem fs{dir.root(), [](char) { return std::string(); }};
};
FuzzDirectory& Directory();

// One line as the line rule cuts it: its text (NUL bytes dropped) and where its bytes lie
// in the file, from `begin` up to `end`, the line end (or the end of the file) excluded.
struct ModelLine {
  std::string text;
  size_t begin = 0;
  size_t end = 0;
};

// Every line of `bytes` by the line rule, written out byte by byte: a CR ends a line and
// a LF right after it goes with it; any other LF is a byte of the line, and so is a CR
// whose byte before it in the file is such a LF; NULs are dropped; the file ends at its
// first Ctrl-Z or its last byte.
std::vector<ModelLine> ModelLines(std::string_view bytes);

// Reports a broken expectation with the detail that shows it, then aborts so that
// libFuzzer keeps the input as a crash.
[[noreturn]] void Broken(const std::string& what);

// Removes everything inside `root`, keeping `root` itself.
void EmptyDirectory(const std::string& root);

// Counts the open descriptors when made; Check then reports, after `what`, a descriptor
// the code under test left open or a temporary file it left below `dir`.
class LeftBehind {
 public:
  explicit LeftBehind(const BbsDir& dir);
  void Check(const std::string& what) const;

 private:
  const BbsDir& dir_;
  int descriptors_;
};

}  // namespace quorvane::fuzzing
