// The byte searches on aarch64: NEON, which every aarch64 processor has.
#include <arm_neon.h>

#include <cstdint>

#include "platform/byte_search_parts.h"
#include "platform/byte_search_vectors.h"

namespace quorvane::byte_search_parts {
namespace {

using Vector16 = char __attribute__((vector_size(16)));

struct Neon {
  using Vector = Vector16;
  // Shifting each pair of lanes right by 4 and narrowing it to one byte keeps four bits
  // of each lane: lane j lands in bits 4j to 4j + 3, of which bit 4j + 3 is kept.
  static std::uint64_t Mask(const Vector16& v) {
    const uint8x8_t nibbles = vshrn_n_u16(vreinterpretq_u16_u8(reinterpret_cast<uint8x16_t>(v)), 4);
    return vget_lane_u64(vreinterpret_u64_u8(nibbles), 0) & 0x8888888888888888u;
  }
  static size_t Lane(std::uint64_t mask) { return static_cast<size_t>(__builtin_ctzll(mask)) >> 2; }
  static size_t LastLane(std::uint64_t mask) {
    return (63 - static_cast<size_t>(__builtin_clzll(mask))) >> 2;
  }
};

__attribute__((flatten)) size_t TextsNeon(const char* w, size_t from, size_t end,
                                          const Texts& texts) {
  return TextsVector<Neon>(w, from, end, texts);
}
__attribute__((flatten)) size_t CrOrStopNeon(const char* w, size_t from, size_t end) {
  return CrOrStopVector<Neon>(w, from, end);
}
__attribute__((flatten)) size_t LastCrNeon(const char* w, size_t from, size_t end) {
  return LastCrVector<Neon>(w, from, end);
}

}  // namespace

bool ProcessorRuns(Path path) { return path == Path::kNeon; }

Searches ProcessorSearches(Path path) {
  if (path == Path::kNeon) return {path, TextsNeon, CrOrStopNeon, LastCrNeon};
  return BytesSearches();
}

}  // namespace quorvane::byte_search_parts
