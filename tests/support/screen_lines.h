// Screens and notices as lines: building an expected file from its lines in byte notation,
// and cutting a written one back into its lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/byte_notation.h"

namespace quorvane::test {

// A file from its lines in byte notation, each followed by CR LF.
inline std::string File(const std::vector<std::string_view>& lines) {
  std::string out;
  for (std::string_view line : lines) out += Bytes(line) + "\r\n";
  return out;
}

// The lines of a file, without their CR LF; a file that does not end in CR LF fails the
// test.
inline std::vector<std::string> SplitLines(const std::string& file) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(file.substr(start, end - start));
  }
  EXPECT_EQ(start, file.size()) << "text after the last CR LF: the file does not end in CR LF";
  return lines;
}

}  // namespace quorvane::test
