#include <cstdint>
#include <limits>

#include "platform/read_blocks.h"

extern "C" std::uint32_t qv_xms_size;  // the heap's extended memory (START.ASM), 0 without XMS

namespace quorvane {

// With extended memory the blocks of every other system; with conventional memory alone a
// block DOS reads in one call (below 64 KiB), small beside what is left of it.
std::size_t LargestReadBlock() {
  if (qv_xms_size > 0) return std::numeric_limits<std::size_t>::max();
  return 32 * 1024;
}

}  // namespace quorvane
