// The tests' setting for the line reader's threads (line_reader.h): with
// QUORVANE_TEST_READ_AHEAD=AFTER:THREADS in the environment, every line reader a test makes
// starts THREADS threads (1 or 2) after AFTER blocks read by itself, so that the threads read
// the small files of every test too (make test-tsan: 0:2, from the first block on). A test
// that sets its own way of reading (ScopedReadAheadAfter) has that way while it runs.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/line_reader_modes.h"

namespace quorvane::test {
namespace {

bool ApplyReadAheadSetting() {
  const char* setting = std::getenv("QUORVANE_TEST_READ_AHEAD");
  if (setting == nullptr || *setting == '\0') return false;
  unsigned long after = 0;
  unsigned long threads = 0;
  char end = '\0';
  if (std::sscanf(setting, "%lu:%lu%c", &after, &threads, &end) != 2 || threads < 1 ||
      threads > 2) {
    std::fprintf(stderr, "QUORVANE_TEST_READ_AHEAD=%s: AFTER:THREADS wanted (THREADS 1 or 2)\n",
                 setting);
    std::exit(2);
  }
  line_reader_modes::SetReadAheadAfter(after, threads);
  return true;
}

// Before any test runs (the setting it changes is constant-initialised).
[[maybe_unused]] const bool applied = ApplyReadAheadSetting();

}  // namespace
}  // namespace quorvane::test
