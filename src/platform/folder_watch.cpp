// The wait of a folder watch, the same on every system: slices of at most kSlice, so that
// `stop` is asked between them.
#include "platform/folder_watch.h"

#include <algorithm>

namespace quorvane {
namespace {

// How often a wait asks whether to stop.
constexpr std::chrono::milliseconds kSlice{10};

}  // namespace

bool FolderWatch::Wait(std::chrono::milliseconds longest, const std::function<bool()>& stop) {
  const auto until = std::chrono::steady_clock::now() + longest;
  for (;;) {
    if (stop && stop()) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    if (WaitSlice(std::max(std::chrono::milliseconds(1), std::min(left, kSlice)))) return true;
  }
}

}  // namespace quorvane
