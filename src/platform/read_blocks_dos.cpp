#include "platform/read_blocks.h"

namespace quorvane {

// A block DOS reads in one call (below 64 KiB), small beside conventional memory.
std::size_t LargestReadBlock() { return 32 * 1024; }

}  // namespace quorvane
