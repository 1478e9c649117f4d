// The byte searches on x86: SSE2 and AVX2, each where the processor has it (asked of the
// processor when first used).
#include <immintrin.h>

#include <cstdint>

#include "platform/byte_search_parts.h"
#include "platform/byte_search_vectors.h"

namespace quorvane::byte_search_parts {
namespace {

using Vector16 = char __attribute__((vector_size(16)));
using Vector32 = char __attribute__((vector_size(32)));

// A mask holds one bit a lane here, lane j at bit j, so a lane number is a bit number with no
// shift, unlike the four bits a lane of the NEON masks. Both lane functions need a mask that is
// not 0, for which the bit counts are undefined. With lanes 2 and 8 set the mask is 0x0104: Lane
// gives 2, and LastLane gives 31 - 23 = 8.
struct Sse2 {
  using Vector = Vector16;
  __attribute__((target("sse2"))) static std::uint32_t Mask(const Vector16& v) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(v)));
  }
  static size_t Lane(std::uint32_t mask) { return static_cast<size_t>(__builtin_ctz(mask)); }
  static size_t LastLane(std::uint32_t mask) {
    return 31 - static_cast<size_t>(__builtin_clz(mask));
  }
};

// All 32 bits of the mask stand for lanes, so lane 31 is the top bit.
struct Avx2 {
  using Vector = Vector32;
  __attribute__((target("avx2"))) static std::uint32_t Mask(const Vector32& v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(v)));
  }
  static size_t Lane(std::uint32_t mask) { return static_cast<size_t>(__builtin_ctz(mask)); }
  static size_t LastLane(std::uint32_t mask) {
    return 31 - static_cast<size_t>(__builtin_clz(mask));
  }
};

// `flatten` draws the template and the Mask it calls into this body, so that they are compiled for
// the instruction set named in `target`. The rest of the file stays free of those instructions,
// and the program can start on a processor without them.
__attribute__((target("sse2"), flatten)) size_t TextsSse2(const char* w, size_t from, size_t end,
                                                          const Texts& texts) {
  return TextsVector<Sse2>(w, from, end, texts);
}
__attribute__((target("sse2"), flatten)) size_t CrOrStopSse2(const char* w, size_t from,
                                                             size_t end) {
  return CrOrStopVector<Sse2>(w, from, end);
}
__attribute__((target("sse2"), flatten)) size_t LastCrSse2(const char* w, size_t from, size_t end) {
  return LastCrVector<Sse2>(w, from, end);
}
__attribute__((target("avx2"), flatten)) size_t TextsAvx2(const char* w, size_t from, size_t end,
                                                          const Texts& texts) {
  return TextsVector<Avx2>(w, from, end, texts);
}
__attribute__((target("avx2"), flatten)) size_t CrOrStopAvx2(const char* w, size_t from,
                                                             size_t end) {
  return CrOrStopVector<Avx2>(w, from, end);
}
__attribute__((target("avx2"), flatten)) size_t LastCrAvx2(const char* w, size_t from, size_t end) {
  return LastCrVector<Avx2>(w, from, end);
}

}  // namespace

bool ProcessorRuns(Path path) {
  switch (path) {
    case Path::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
    case Path::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
    default:
      return false;
  }
}

// Does not ask the processor: a caller checks ProcessorRuns first, since an AVX2 instruction on a
// processor without it ends the program. For any other way the table's `path` is kBytes, not the
// one asked for.
Searches ProcessorSearches(Path path) {
  switch (path) {
    case Path::kSse2:
      return {path, TextsSse2, CrOrStopSse2, LastCrSse2};
    case Path::kAvx2:
      return {path, TextsAvx2, CrOrStopAvx2, LastCrAvx2};
    default:
      return BytesSearches();
  }
}

}  // namespace quorvane::byte_search_parts
