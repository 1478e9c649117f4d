#include "common/byte_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/byte_search_paths.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUORVANE_SEARCH_X86 1
#include <immintrin.h>
#elif defined(__aarch64__)
#define QUORVANE_SEARCH_NEON 1
#include <arm_neon.h>
#endif

namespace quorvane {
namespace {

using byte_search_paths::Path;

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kNul = '\0';
constexpr char kCtrlZ = '\x1a';

struct Texts {
  std::string_view first;
  std::string_view second;
};

bool IsStop(char c) { return c == kNul || c == kCtrlZ; }

bool TextAt(const char* w, size_t at, size_t end, std::string_view text) {
  return end - at >= text.size() && std::memcmp(w + at, text.data(), text.size()) == 0;
}

// Whether w[p] answers FindTextAfterBreakOrStop.
bool TextOrStopAt(const char* w, size_t p, size_t end, const Texts& texts) {
  return IsStop(w[p]) || ((w[p - 1] == kCr || w[p - 1] == kLf) &&
                          (TextAt(w, p, end, texts.first) || TextAt(w, p, end, texts.second)));
}

// ---- The byte loops: the searches' definition, and the end of every block that is too
// short for a vector step.

size_t TextsBytes(const char* w, size_t from, size_t end, const Texts& texts) {
  for (size_t p = from; p < end; ++p) {
    if (TextOrStopAt(w, p, end, texts)) return p;
  }
  return end;
}

size_t CrOrStopBytes(const char* w, size_t from, size_t end) {
  for (size_t p = from; p < end; ++p) {
    if (w[p] == kCr || IsStop(w[p])) return p;
  }
  return end;
}

size_t LastCrBytes(const char* w, size_t from, size_t end) {
  for (size_t p = end; p > from; --p) {
    if (w[p - 1] == kCr) return p - 1;
  }
  return end;
}

// ---- The vector bodies, written once over the vector width with the compilers' vector
// extensions. A Target gives the vector type and the one step the extensions lack:
// Mask(v) turns the lanes of a comparison (all ones or all zeros) into an integer with
// one bit set for each lane that is all ones, lowest lane lowest; Lane(mask) is the
// lane of the lowest set bit and LastLane(mask) that of the highest. Each body is inlined into a
// function compiled for its processor (flatten), so its vectors become that processor's registers.

template <typename V>
void LoadInto(V& v, const char* p) {
  std::memcpy(&v, p, sizeof v);
}

// What the text search compares each vector with.
template <typename V>
struct TextVectors {
  explicit TextVectors(const Texts& texts)
      : first_last(texts.first.size() - 1),
        second_last(texts.second.size() - 1),
        first_head(V{} + texts.first.front()),
        first_tail(V{} + texts.first.back()),
        second_head(V{} + texts.second.front()),
        second_tail(V{} + texts.second.back()) {}
  size_t first_last;
  size_t second_last;
  V first_head;
  V first_tail;
  V second_head;
  V second_tail;
  V ctrl_z = V{} + kCtrlZ;
  // LF (0x0A) and CR (0x0D) and no byte outside 0x08 to 0x0F give 0x0F when or-ed with 7.
  V low_bits = V{} + '\x07';
  V line_end_block = V{} + '\x0f';
};

// Keeps a lane where a text's first byte stands, the text's last byte stands where it
// would end and a line end may stand before it, and every lane that holds a NUL or a
// Ctrl-Z. "May": the bytes 0x08 to 0x0F are let through as the two line ends are, one
// operation instead of three; the lanes kept are checked whole.
template <typename V>
void TextHits(V& hits, const char* at, const TextVectors<V>& c) {
  V here;
  V before;
  V first_end;
  V second_end;
  LoadInto(here, at);
  LoadInto(before, at - 1);
  LoadInto(first_end, at + c.first_last);
  LoadInto(second_end, at + c.second_last);
  const V texts_here = ((here == c.first_head) & (first_end == c.first_tail)) |
                       ((here == c.second_head) & (second_end == c.second_tail));
  hits = (texts_here & ((before | c.low_bits) == c.line_end_block)) | (here == V{}) |
         (here == c.ctrl_z);
}

// Four vectors a step; the few lanes kept are checked whole.
template <typename Target>
size_t TextsVector(const char* w, size_t from, size_t end, const Texts& texts) {
  using V = typename Target::Vector;
  constexpr size_t kWidth = sizeof(V);
  const TextVectors<V> c(texts);
  const size_t reach = std::max(c.first_last, c.second_last);
  size_t i = from;
  while (end - i >= 4 * kWidth + reach) {
    V hits[4];
    TextHits(hits[0], w + i, c);
    TextHits(hits[1], w + i + kWidth, c);
    TextHits(hits[2], w + i + 2 * kWidth, c);
    TextHits(hits[3], w + i + 3 * kWidth, c);
    if (Target::Mask((hits[0] | hits[1]) | (hits[2] | hits[3])) != 0) {
      for (size_t k = 0; k < 4; ++k) {
        for (auto mask = Target::Mask(hits[k]); mask != 0; mask &= mask - 1) {
          const size_t p = i + k * kWidth + Target::Lane(mask);
          if (TextOrStopAt(w, p, end, texts)) return p;
        }
      }
    }
    i += 4 * kWidth;
  }
  return TextsBytes(w, i, end, texts);
}

template <typename Target>
size_t CrOrStopVector(const char* w, size_t from, size_t end) {
  using V = typename Target::Vector;
  constexpr size_t kWidth = sizeof(V);
  const V cr = V{} + kCr;
  const V ctrl_z = V{} + kCtrlZ;
  size_t i = from;
  while (end - i >= 2 * kWidth) {
    V low;
    V high;
    LoadInto(low, w + i);
    LoadInto(high, w + i + kWidth);
    const V low_hits = (low == cr) | (low == V{}) | (low == ctrl_z);
    const V high_hits = (high == cr) | (high == V{}) | (high == ctrl_z);
    if (Target::Mask(low_hits | high_hits) != 0) {
      const auto mask = Target::Mask(low_hits);
      if (mask != 0) return i + Target::Lane(mask);
      return i + kWidth + Target::Lane(Target::Mask(high_hits));
    }
    i += 2 * kWidth;
  }
  return CrOrStopBytes(w, i, end);
}

template <typename Target>
size_t LastCrVector(const char* w, size_t from, size_t end) {
  using V = typename Target::Vector;
  constexpr size_t kWidth = sizeof(V);
  const V cr = V{} + kCr;
  size_t i = end;
  while (i - from >= 2 * kWidth) {
    V low;
    V high;
    LoadInto(low, w + i - 2 * kWidth);
    LoadInto(high, w + i - kWidth);
    const V low_hits = low == cr;
    const V high_hits = high == cr;
    if (Target::Mask(low_hits | high_hits) != 0) {
      const auto mask = Target::Mask(high_hits);
      if (mask != 0) return i - kWidth + Target::LastLane(mask);
      return i - 2 * kWidth + Target::LastLane(Target::Mask(low_hits));
    }
    i -= 2 * kWidth;
  }
  const size_t found = LastCrBytes(w, from, i);
  return found == i ? end : found;
}

#if defined(QUORVANE_SEARCH_X86)
using Vector16 = char __attribute__((vector_size(16)));
using Vector32 = char __attribute__((vector_size(32)));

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
#endif

#if defined(QUORVANE_SEARCH_NEON)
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
#endif

// ---- The choice of a way, once, from what the processor has.

struct Searches {
  Path path;
  size_t (*texts)(const char*, size_t, size_t, const Texts&);
  size_t (*cr_or_stop)(const char*, size_t, size_t);
  size_t (*last_cr)(const char*, size_t, size_t);
};

bool Runs(Path path) {
  switch (path) {
    case Path::kBytes:
      return true;
#if defined(QUORVANE_SEARCH_X86)
    case Path::kSse2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("sse2");
    case Path::kAvx2:
      __builtin_cpu_init();
      return __builtin_cpu_supports("avx2");
#endif
#if defined(QUORVANE_SEARCH_NEON)
    case Path::kNeon:
      return true;
#endif
    default:
      return false;
  }
}

Searches SearchesOf(Path path) {
  switch (path) {
#if defined(QUORVANE_SEARCH_X86)
    case Path::kSse2:
      return {path, TextsSse2, CrOrStopSse2, LastCrSse2};
    case Path::kAvx2:
      return {path, TextsAvx2, CrOrStopAvx2, LastCrAvx2};
#endif
#if defined(QUORVANE_SEARCH_NEON)
    case Path::kNeon:
      return {path, TextsNeon, CrOrStopNeon, LastCrNeon};
#endif
    default:
      return {Path::kBytes, TextsBytes, CrOrStopBytes, LastCrBytes};
  }
}

Searches& Active() {
  static Searches active = SearchesOf(byte_search_paths::Available().back());
  return active;
}

}  // namespace

size_t FindTextAfterBreakOrStop(const char* w, size_t from, size_t end, std::string_view first,
                                std::string_view second) {
  return Active().texts(w, from, end, Texts{first, second});
}

size_t FindCrOrStop(const char* w, size_t from, size_t end) {
  return Active().cr_or_stop(w, from, end);
}

size_t FindLastCr(const char* w, size_t from, size_t end) { return Active().last_cr(w, from, end); }

namespace byte_search_paths {

std::string_view Name(Path path) {
  switch (path) {
    case Path::kBytes:
      return "bytes";
    case Path::kSse2:
      return "SSE2";
    case Path::kAvx2:
      return "AVX2";
    case Path::kNeon:
      return "NEON";
  }
  return "?";
}

std::vector<Path> Available() {
  std::vector<Path> paths;
  for (Path path : {Path::kBytes, Path::kSse2, Path::kAvx2, Path::kNeon}) {
    if (Runs(path)) paths.push_back(path);
  }
  return paths;
}

bool Use(Path path) {
  if (!Runs(path)) return false;
  Active() = SearchesOf(path);
  return true;
}

ScopedPath::ScopedPath(Path path) : before_(Active().path) { Use(path); }

ScopedPath::~ScopedPath() { Use(before_); }

}  // namespace byte_search_paths
}  // namespace quorvane
