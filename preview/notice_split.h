// The notices of a notification file: the program appends one notice per event, each
// ending at the BBS's "@MORE@" pause.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvane::preview {

// One notice: bytes [begin, end) of the file.
struct NoticeSpan {
  size_t begin = 0;
  size_t end = 0;
  bool paused = true;  // false for text after the last pause (a notice cut short)
};

// Splits a notification file into its notices, oldest first. A notice ends with the line
// that holds its "@MORE@"; the lines right after it that show nothing and only reset
// colours or move the cursor within the line (the ANSI notice's closing line) belong to
// it too. Text after the last pause is a notice of its own, marked not paused, when it
// shows anything; otherwise it goes with the last notice.
std::vector<NoticeSpan> SplitNotices(std::string_view bytes);

// Which notices a gallery shows, newest first: the newest `limit`, or all when `all`.
std::vector<size_t> NoticesShown(size_t count, size_t limit, bool all);

}  // namespace quorvane::preview
