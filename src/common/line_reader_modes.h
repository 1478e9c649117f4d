// When a line reader starts its threads (line_reader.h), and how many, for the tests that read
// each file both ways and for the benchmark's build that reads every block alone. The
// program itself never includes this header.
#pragma once

#include <cstddef>

namespace quorvane::line_reader_modes {

constexpr size_t kNever = static_cast<size_t>(-1);

// Line readers made from now on start their threads after `blocks` blocks read by
// themselves (0: before the first; kNever: never), `threads` of them (at most two; 0: as
// many as the processors allow).
void SetReadAheadAfter(size_t blocks, size_t threads = 0);

// `blocks` while it lives, then what was set before.
class ScopedReadAheadAfter {
 public:
  explicit ScopedReadAheadAfter(size_t blocks, size_t threads = 0);
  ~ScopedReadAheadAfter();
  ScopedReadAheadAfter(const ScopedReadAheadAfter&) = delete;
  ScopedReadAheadAfter& operator=(const ScopedReadAheadAfter&) = delete;

 private:
  size_t before_;
  size_t threads_before_;
};

}  // namespace quorvane::line_reader_modes
