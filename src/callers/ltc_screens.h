// The three renderings of the last-ten-callers bulletin.
#pragma once

#include <cstdint>
#include <string>

#include "callers/caller_history.h"
#include "common/caller_record.h"
#include "common/file_names.h"

namespace quorvane {

// Each returns the whole file, every line ending in CR LF. Caller text goes through
// SafeText (and SafeRipText in the RIP scene).
std::string LtcAnsiScreen(const CallerTable& table, const LtcScreenValues& values);
std::string LtcPlainScreen(const CallerTable& table, const LtcScreenValues& values);
std::string LtcRipScreen(const CallerTable& table, const LtcScreenValues& values);
// The screen of one rendering.
std::string LtcScreen(Rendering rendering, const CallerTable& table, const LtcScreenValues& values);

}  // namespace quorvane
