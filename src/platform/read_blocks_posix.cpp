/*
 * Sets no cap, so each reader's own block size holds.
 */
#include <limits>

#include "platform/read_blocks.h"

namespace quorvane {

std::size_t LargestReadBlock() { return std::numeric_limits<std::size_t>::max(); }

}  // namespace quorvane
