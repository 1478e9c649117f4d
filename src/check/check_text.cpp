/*
 * Turns CP437 values and host paths into UTF-8 text for the terminal; HostShown walks a path byte
 * by byte, and FolderShown passes its folder through it.
 */
#include "check/check_text.h"

#include <algorithm>

#include "common/texts.h"
#include "common/utf8.h"
#include "platform/console.h"
#include "platform/files.h"

namespace quorvane {
std::string Shown(std::string_view cp437) { return Cp437Text(cp437); }

std::string Quoted(std::string_view cp437) { return InQuotes(Shown(cp437)); }

std::string HostShown(std::string_view path) {
  // A bare "./" stays, since cutting it would show nothing.
  if (path.substr(0, 2) == "./" && path.size() > 2) path.remove_prefix(2);
  std::string out;
  for (size_t i = 0; i < path.size();) {
    const auto c = static_cast<unsigned char>(path[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += path[i++];
    } else if (size_t n = Utf8SequenceLength(path, i); n > 1) {
      out.append(path.substr(i, n));
      i += n;
    } else {
      // Control bytes and 0x7F end up here too, so a path cannot send an escape to the terminal.
      out += Cp437Glyph(c);
      ++i;
    }
  }
  return out;
}

std::string FolderShown(const std::string& host_path) {
  std::string folder = FolderOf(host_path);
  if (folder == "./") return "this directory";
  return HostShown(folder);
}

std::string Plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Padded(std::string text, size_t width) {
  // A 30-character text at width 26 becomes 31 long, never cut.
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

}  // namespace quorvane
