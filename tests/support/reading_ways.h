// The ways a line reader can read a file with its threads (line_reader.h), for the tests
// that read each file every way and compare.
#pragma once

#include <cstddef>
#include <string>

#include "common/line_reader_modes.h"

namespace quorvane::test {

struct ReadingWay {
  size_t after;    // blocks read alone before the threads start
  size_t threads;  // how many
};

// One thread and two, from the first block, the second and the third on: every thread's
// turn meets every other turn at a block boundary.
inline constexpr ReadingWay kThreadWays[] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};

inline std::string Name(const ReadingWay& way) {
  return std::to_string(way.threads) + (way.threads == 1 ? " thread" : " threads") + " after " +
         std::to_string(way.after) + " blocks";
}

// Reads that way while it lives.
class ScopedReadingWay : public line_reader_modes::ScopedReadAheadAfter {
 public:
  explicit ScopedReadingWay(const ReadingWay& way)
      : line_reader_modes::ScopedReadAheadAfter(way.after, way.threads) {}
};

}  // namespace quorvane::test
