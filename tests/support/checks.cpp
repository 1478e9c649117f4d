/*
 * Searches a directory tree for leftover .tmp files and turns bytes into printable text for
 * failure messages.
 */
#include "tests/support/checks.h"

#include <filesystem>
#include <system_error>

namespace quorvane::test {

std::vector<std::string> TemporaryFiles(const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code ec;
  // A root that cannot be opened gives the end iterator at once, and so an empty list.
  for (auto it = fs::recursive_directory_iterator(root, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
      found.push_back(it->path().string());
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
    // '{' is written as {7B} so that it cannot pass for the start of an escape. Bytes can turn the
    // result back as long as nothing was cut off.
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

}  // namespace quorvane::test
