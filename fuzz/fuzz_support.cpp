#include "fuzz/fuzz_support.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace quorvane::fuzzing {

std::vector<ModelLine> ModelLines(std::string_view bytes) {
  size_t end_of_file = bytes.find('\x1a');
  if (end_of_file == std::string_view::npos) end_of_file = bytes.size();
  std::vector<ModelLine> lines;
  size_t i = 0;
  while (i < end_of_file) {
    ModelLine line;
    line.begin = i;
    line.end = end_of_file;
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

int OpenDescriptorCount() {
  DIR* fds = ::opendir("/proc/self/fd");
  if (fds == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(fds)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(fds);
  return count - 1;  // the listing's own descriptor
}

void EmptyDirectory(const std::string& root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(entry.path(), ec);
  }
}

std::vector<std::string> TemporaryFiles(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      found.push_back(fs::relative(it->path(), root, ec).string());
    }
  }
  return found;
}

std::string Visible(std::string_view bytes, size_t limit) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == limit) {
      out += "...(" + std::to_string(bytes.size()) + " bytes)";
      break;
    }
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '{') {
      out += static_cast<char>(c);
    } else {
      out += '{';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      out += '}';
    }
  }
  return out;
}

}  // namespace quorvane::fuzzing
