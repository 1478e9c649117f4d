#include "notice_split.h"

#include <string_view>

namespace quorvane::preview {

namespace {

constexpr std::string_view kPause = "@MORE@";

// The end of the line that starts or continues at `pos`: after its CR LF, LF or CR.
size_t LineEnd(std::string_view bytes, size_t pos) {
  while (pos < bytes.size()) {
    char c = bytes[pos++];
    if (c == '\n') return pos;
    if (c == '\r') return pos < bytes.size() && bytes[pos] == '\n' ? pos + 1 : pos;
  }
  return pos;
}

// Whether `text` shows nothing and only selects colours or moves the cursor along its
// line: spaces, NUL bytes, line ends and the sequences ESC [ ... m, C or D.
bool ShowsNothingWithinLine(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == ' ' || c == '\0' || c == '\r' || c == '\n') {
      ++pos;
      continue;
    }
    if (c != 0x1B || pos + 1 >= text.size() || text[pos + 1] != '[') return false;
    pos += 2;
    while (pos < text.size() && ((text[pos] >= '0' && text[pos] <= '9') || text[pos] == ';')) {
      ++pos;
    }
    if (pos >= text.size()) return false;
    char final = text[pos++];
    if (final != 'm' && final != 'C' && final != 'D') return false;
  }
  return true;
}

}  // namespace

std::vector<NoticeSpan> SplitNotices(std::string_view bytes) {
  std::vector<NoticeSpan> notices;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t pause = bytes.find(kPause, pos);
    if (pause == std::string_view::npos) {
      if (!ShowsNothingWithinLine(bytes.substr(pos))) {
        notices.push_back({pos, bytes.size(), false});
      } else if (!notices.empty()) {
        notices.back().end = bytes.size();
      }
      break;
    }
    size_t end = LineEnd(bytes, pause + kPause.size());
    while (end < bytes.size()) {
      size_t next = LineEnd(bytes, end);
      if (!ShowsNothingWithinLine(bytes.substr(end, next - end))) break;
      end = next;
    }
    notices.push_back({pos, end, true});
    pos = end;
  }
  return notices;
}

std::vector<size_t> NoticesShown(size_t count, size_t limit, bool all) {
  std::vector<size_t> shown;
  for (size_t i = count; i > 0 && (all || shown.size() < limit); --i) shown.push_back(i - 1);
  return shown;
}

}  // namespace quorvane::preview
