// Linked into bench_quorvane_alone: the program whose line readers read every block of a
// file by themselves, never with threads, as they did before the read-ahead. The
// benchmark runs it beside the program for the figures of both.
#include "common/line_reader_modes.h"

namespace {

const bool kAlone = [] {
  quorvane::line_reader_modes::SetReadAheadAfter(quorvane::line_reader_modes::kNever);
  return true;
}();

}  // namespace
