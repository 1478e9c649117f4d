// How much of a file a reader holds at once: the line reader (common/read_ahead.h) and the
// copy of a history's records after the tenth (common/history_file.cpp) read blocks of
// 256 KiB unless the system allows less. In DOS the program, its stack and
// its heap share some 550 KB of conventional memory where there is no XMS, and the
// configuration, the drop file and the callers log may be open at once.
#pragma once

#include <cstddef>

namespace quorvane {

// The largest block a reader of a file may take (no limit where memory is plenty).
std::size_t LargestReadBlock();

}  // namespace quorvane
