#include "common/byte_search.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/byte_search_paths.h"
#include "platform/ascii.h"

// QUORVANE_NO_SIMD_SEARCH: the byte loop alone (DOS, where SSE is off).
#if defined(QUORVANE_NO_SIMD_SEARCH)
#elif defined(__x86_64__) || defined(__i386__)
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

struct Texts {
  std::string_view first;
  std::string_view second;
};

bool IsStop(char c) { return c == kNul || c == kCtrlZ; }

// Byte by byte: most places checked differ in their first bytes.
bool TextAt(const char* w, size_t at, size_t end, std::string_view text) {
  if (end - at < text.size()) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (w[at + k] != text[k]) return false;
  }
  return true;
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
// one bit set for each lane that is all ones, lowest lane lowest; Lane(mask) is the lane
// of the lowest set bit and LastLane(mask) that of the highest. Each body is inlined into
// a function compiled for its processor (flatten), so that its vectors become that
// processor's registers.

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
        first_mark_at(MarkAt(texts.first)),
        second_mark_at(MarkAt(texts.second)),
        first_mark(V{} + texts.first[first_mark_at]),
        second_mark(V{} + texts.second[second_mark_at]),
        first_tail(V{} + texts.first.back()),
        second_tail(V{} + texts.second.back()) {}
  // A text's first byte that is not a space: lines that begin with spaces are common.
  static size_t MarkAt(std::string_view text) {
    const size_t at = text.find_first_not_of(' ');
    return at == text.npos ? 0 : at;
  }
  size_t first_last;
  size_t second_last;
  size_t first_mark_at;
  size_t second_mark_at;
  V first_mark;
  V second_mark;
  V first_tail;
  V second_tail;
  V ctrl_z = V{} + kCtrlZ;
  // LF (0x0A) and CR (0x0D) and no byte outside 0x08 to 0x0F give 0x0F when or-ed with 7.
  V low_bits = V{} + '\x07';
  V line_end_block = V{} + '\x0f';
};

// The first look at each vector keeps a lane where a line end may stand before a
// text's first byte that is not a space (its mark; lines that begin with spaces are
// common), and every lane that holds a NUL or a Ctrl-Z. "May": the bytes 0x08 to 0x0F are
// let through as the two line ends are, one operation instead of three. kAtStart: both
// marks are their texts' first bytes, which the lane's own byte shows; kShared: both
// texts have the same mark at the same place, one comparison serves both.
template <bool kAtStart, bool kShared, typename V>
void LineStartHits(V& hits, const char* at, const TextVectors<V>& c) {
  V here;
  V before;
  LoadInto(here, at);
  LoadInto(before, at - 1);
  V marks;
  if constexpr (kAtStart && kShared) {
    marks = here == c.first_mark;
  } else if constexpr (kAtStart) {
    marks = (here == c.first_mark) | (here == c.second_mark);
  } else if constexpr (kShared) {
    V mark;
    LoadInto(mark, at + c.first_mark_at);
    marks = mark == c.first_mark;
  } else {
    V first_mark;
    V second_mark;
    LoadInto(first_mark, at + c.first_mark_at);
    LoadInto(second_mark, at + c.second_mark_at);
    marks = (first_mark == c.first_mark) | (second_mark == c.second_mark);
  }
  hits = (marks & ((before | c.low_bits) == c.line_end_block)) | (here == V{}) | (here == c.ctrl_z);
}

// Hides from the compiler that a pointer is the one it had: the second look loads its
// vectors afresh instead of keeping the first look's in registers (and on the stack)
// through the whole loop for the rare vectors that need it.
const char* Afresh(const char* p) {
  __asm__("" : "+r"(p));
  return p;
}

// The second look, at a vector the first look kept lanes of: of those, the lanes where a
// text's last byte also stands where it would end, and the NUL and Ctrl-Z lanes; these
// are checked whole. Returns the first lane that answers the search, or `end`. In a log
// where many lines begin with a text's first byte (a name that begins with the C of
// "Caller #"), this keeps the whole checks as few as ever.
template <typename Target>
size_t SecondLook(const char* w, size_t at, size_t end, const Texts& texts,
                  const TextVectors<typename Target::Vector>& c,
                  const typename Target::Vector& first_look) {
  using V = typename Target::Vector;
  if (Target::Mask(first_look) == 0) return end;
  const char* p = Afresh(w + at);
  V here;
  V first_end;
  V second_end;
  LoadInto(here, p);
  LoadInto(first_end, p + c.first_last);
  LoadInto(second_end, p + c.second_last);
  const V kept = first_look & ((first_end == c.first_tail) | (second_end == c.second_tail) |
                               (here == V{}) | (here == c.ctrl_z));
  for (auto mask = Target::Mask(kept); mask != 0; mask &= mask - 1) {
    const size_t lane = at + Target::Lane(mask);
    if (TextOrStopAt(w, lane, end, texts)) return lane;
  }
  return end;
}

// Four vectors a step.
template <bool kAtStart, bool kShared, typename Target>
size_t TextsVectorSteps(const char* w, size_t from, size_t end, const Texts& texts,
                        const TextVectors<typename Target::Vector>& c) {
  using V = typename Target::Vector;
  constexpr size_t kWidth = sizeof(V);
  const size_t reach = std::max(c.first_last, c.second_last);
  size_t i = from;
  while (end - i >= 4 * kWidth + reach) {
    V hits0;
    V hits1;
    V hits2;
    V hits3;
    LineStartHits<kAtStart, kShared>(hits0, w + i, c);
    LineStartHits<kAtStart, kShared>(hits1, w + i + kWidth, c);
    LineStartHits<kAtStart, kShared>(hits2, w + i + 2 * kWidth, c);
    LineStartHits<kAtStart, kShared>(hits3, w + i + 3 * kWidth, c);
    if (Target::Mask((hits0 | hits1) | (hits2 | hits3)) != 0) {
      size_t p = SecondLook<Target>(w, i, end, texts, c, hits0);
      if (p == end) p = SecondLook<Target>(w, i + kWidth, end, texts, c, hits1);
      if (p == end) p = SecondLook<Target>(w, i + 2 * kWidth, end, texts, c, hits2);
      if (p == end) p = SecondLook<Target>(w, i + 3 * kWidth, end, texts, c, hits3);
      if (p != end) return p;
    }
    i += 4 * kWidth;
  }
  return TextsBytes(w, i, end, texts);
}

template <typename Target>
size_t TextsVector(const char* w, size_t from, size_t end, const Texts& texts) {
  const TextVectors<typename Target::Vector> c(texts);
  const bool at_start = c.first_mark_at == 0 && c.second_mark_at == 0;
  const bool shared = c.first_mark_at == c.second_mark_at &&
                      texts.first[c.first_mark_at] == texts.second[c.second_mark_at];
  if (at_start && shared) return TextsVectorSteps<true, true, Target>(w, from, end, texts, c);
  if (at_start) return TextsVectorSteps<true, false, Target>(w, from, end, texts, c);
  if (shared) return TextsVectorSteps<false, true, Target>(w, from, end, texts, c);
  return TextsVectorSteps<false, false, Target>(w, from, end, texts, c);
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
