/*
 * Turns each libFuzzer input into a string view for the linked harness's TestOneInput and supplies
 * the helpers it calls. Inputs share one directory, so a harness empties it before reuse. Failed
 * checks end in Broken, which aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quorvane::fuzzing {

FuzzDirectory& Directory() {
  static FuzzDirectory directory;
  return directory;
}

std::vector<ModelLine> ModelLines(std::string_view bytes) {
  size_t end_of_file = bytes.find('\x1a');
  if (end_of_file == std::string_view::npos) end_of_file = bytes.size();
  std::vector<ModelLine> lines;
  size_t i = 0;
  while (i < end_of_file) {
    ModelLine line;
    line.begin = i;
    line.end = end_of_file;
    // Starts false for each line, so the LF of a CR LF pair doesn't count: "\r\n\r" gives two
    // empty lines, while "a\n\rb\r" gives one line, "a\n\rb", with end 4.
    bool after_lf_of_line = false;  // the byte before this one is a LF of the line
    while (i < end_of_file) {
      char c = bytes[i];
      if (c == '\r' && !after_lf_of_line) {
        line.end = i;
        ++i;
        if (i < end_of_file && bytes[i] == '\n') ++i;
        break;
      }
      ++i;
      // A NUL clears this too, so in "\n\0\r" the CR ends the line.
      after_lf_of_line = c == '\n';
      if (c != '\0') line.text += c;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void Broken(const std::string& what) {
  std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

void EmptyDirectory(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    // Without owner access, a folder's contents could not be listed or removed.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(entry.path(), ec);
  }
}

// Keeps a reference, so `dir` must outlive this object.
LeftBehind::LeftBehind(const BbsDir& dir) : dir_(dir), descriptors_(test::OpenDescriptorCount()) {}

void LeftBehind::Check(const std::string& what) const {
  if (test::OpenDescriptorCount() != descriptors_) Broken(what + "a descriptor was left open");
  const std::vector<std::string> left = test::TemporaryFiles(dir_.root());
  if (!left.empty()) Broken(what + "the temporary file " + left.front() + " was left");
}

}  // namespace quorvane::fuzzing

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quorvane::fuzzing::TestOneInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
