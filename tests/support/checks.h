// What tests and fuzz harnesses look at after the code under test has run: temporary files
// left behind, descriptors left open, and bytes shown readably in failure messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::test {

// The paths of the files below `root` whose name ends in ".tmp" (a replacement's
// temporary file), in no set order.
std::vector<std::string> TemporaryFiles(const std::string& root);

// How many file descriptors the process holds open (on Windows: handles). One
// implementation per operating system, in host_posix.cpp and host_windows.cpp.
int OpenDescriptorCount();

// `bytes` with control bytes, high bytes and '{' shown as {hh}, at most `limit` of them.
std::string Visible(std::string_view bytes, size_t limit = 120);

}  // namespace quorvane::test
