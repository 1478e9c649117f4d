// What the fuzz harnesses share: a byte-at-a-time statement of the line rule to hold the
// line reader against, and checks on what a run leaves behind (open descriptors, files).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::fuzzing {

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

// How many file descriptors the process holds open.
int OpenDescriptorCount();

// Removes everything inside `root`, keeping `root` itself.
void EmptyDirectory(const std::string& root);

// Paths (relative to `root`) of the files below it whose name ends in ".tmp".
std::vector<std::string> TemporaryFiles(const std::string& root);

// Shows bytes with control and high bytes as {hh}, at most `limit` of them.
std::string Visible(std::string_view bytes, size_t limit = 120);

}  // namespace quorvane::fuzzing
