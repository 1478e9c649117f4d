// When a line reader starts its second thread (line_reader.h), for the tests that read
// each file both ways and for the benchmark's build that reads every block alone. The
// program itself never includes this header.
#pragma once

#include <cstddef>

namespace quorvane::line_reader_modes {

constexpr size_t kNever = static_cast<size_t>(-1);

// Line readers made from now on start the second thread after `blocks` blocks read by
// themselves (0: before the first; kNever: never).
void SetReadAheadAfter(size_t blocks);

// `blocks` while it lives, then what was set before.
class ScopedReadAheadAfter {
 public:
  explicit ScopedReadAheadAfter(size_t blocks);
  ~ScopedReadAheadAfter();
  ScopedReadAheadAfter(const ScopedReadAheadAfter&) = delete;
  ScopedReadAheadAfter& operator=(const ScopedReadAheadAfter&) = delete;

 private:
  size_t before_;
};

}  // namespace quorvane::line_reader_modes
