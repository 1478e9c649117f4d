#include "common/line_reader.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quorvane {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';

// Where the line rule stands after a run of bytes, counted from a line start. Between a
// line start and the first NUL or Ctrl-Z the rule needs nothing else: a CR ends a line
// unless it follows a LF of the line; a LF right after a line-ending CR belongs to that
// line end, any other LF is a byte of the line.
enum class RuleState {
  kLineStart,    // nothing of the line read yet
  kInLine,       // after a byte of the line that is not a LF
  kAfterLineLf,  // after a LF that is a byte of the line
  kAfterLineCr,  // after a line-ending CR: a LF here is part of that line end
};

RuleState Step(RuleState s, char c) {
  if (c == kCr) return s == RuleState::kAfterLineLf ? RuleState::kInLine : RuleState::kAfterLineCr;
  if (c == kLf) {
    return s == RuleState::kAfterLineCr ? RuleState::kLineStart : RuleState::kAfterLineLf;
  }
  return RuleState::kInLine;
}

// The state after w[0, at), where w[0] begins a line and w holds no NUL or Ctrl-Z before
// `at`. Only the run of CR and LF bytes right before `at` can change what the byte before
// the run (a byte of a line) left: the state after it is kInLine.
RuleState StateAt(const char* w, size_t at) {
  size_t run = at;
  while (run > 0 && (w[run - 1] == kCr || w[run - 1] == kLf)) --run;
  RuleState s = run == 0 ? RuleState::kLineStart : RuleState::kInLine;
  for (size_t i = run; i < at; ++i) s = Step(s, w[i]);
  return s;
}

// Whether a line begins at w[at], for a byte w[at] that is not a LF.
bool LineBeginsAt(const char* w, size_t at) {
  const RuleState s = StateAt(w, at);
  return s == RuleState::kLineStart || s == RuleState::kAfterLineCr;
}

bool TextAt(const char* w, size_t end, size_t at, std::string_view text) {
  return at + text.size() <= end && std::memcmp(w + at, text.data(), text.size()) == 0;
}

// Whether a line begins at w[at] with `first` or `second`, the text lying before `end`.
bool LineBeginsWithText(const char* w, size_t end, size_t at, std::string_view first,
                        std::string_view second) {
  return (TextAt(w, end, at, first) || TextAt(w, end, at, second)) && LineBeginsAt(w, at);
}

// The searches below look at a vector of positions at a time and keep a position only
// when the byte before it is a CR or a LF and it holds the first and the last byte of one
// of the texts; the few that are kept are checked whole. Each goes from `i` on while a
// whole vector and the texts after it lie before `end`, returns the first line start
// below `limit` that begins with a text (or `limit`), and leaves `i` where it stopped.
#if defined(__x86_64__)
#define QUORVANE_X86_SIMD 1

// Checks the positions i + bit of `mask`, lowest first.
bool CheckMask(const char* w, size_t end, size_t limit, std::string_view first,
               std::string_view second, size_t i, std::uint32_t mask, size_t& found) {
  for (; mask != 0; mask &= mask - 1) {
    const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
    if (at >= limit || LineBeginsWithText(w, end, at, first, second)) {
      found = std::min(at, limit);
      return true;
    }
  }
  return false;
}

size_t SearchSse2(const char* w, size_t end, size_t limit, std::string_view first,
                  std::string_view second, size_t& i) {
  const size_t reach = std::max(first.size(), second.size()) - 1;
  const auto load = [w](size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + at));
  };
  const __m128i cr = _mm_set1_epi8(kCr);
  const __m128i lf = _mm_set1_epi8(kLf);
  const __m128i first_head = _mm_set1_epi8(first.front());
  const __m128i first_tail = _mm_set1_epi8(first.back());
  const __m128i second_head = _mm_set1_epi8(second.front());
  const __m128i second_tail = _mm_set1_epi8(second.back());
  for (; i < limit && i + 16 + reach <= end; i += 16) {
    const __m128i before = load(i - 1);
    const __m128i here = load(i);
    const __m128i line_end = _mm_or_si128(_mm_cmpeq_epi8(before, cr), _mm_cmpeq_epi8(before, lf));
    const __m128i first_ends = _mm_and_si128(
        _mm_cmpeq_epi8(here, first_head), _mm_cmpeq_epi8(load(i + first.size() - 1), first_tail));
    const __m128i second_ends =
        _mm_and_si128(_mm_cmpeq_epi8(here, second_head),
                      _mm_cmpeq_epi8(load(i + second.size() - 1), second_tail));
    const auto mask = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_and_si128(line_end, _mm_or_si128(first_ends, second_ends))));
    size_t found;
    if (mask != 0 && CheckMask(w, end, limit, first, second, i, mask, found)) return found;
  }
  return limit;
}

__attribute__((target("avx2"))) size_t SearchAvx2(const char* w, size_t end, size_t limit,
                                                  std::string_view first, std::string_view second,
                                                  size_t& i) {
  const size_t reach = std::max(first.size(), second.size()) - 1;
  const auto load = [w](size_t at) __attribute__((target("avx2"))) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + at));
  };
  const __m256i cr = _mm256_set1_epi8(kCr);
  const __m256i lf = _mm256_set1_epi8(kLf);
  const __m256i first_head = _mm256_set1_epi8(first.front());
  const __m256i first_tail = _mm256_set1_epi8(first.back());
  const __m256i second_head = _mm256_set1_epi8(second.front());
  const __m256i second_tail = _mm256_set1_epi8(second.back());
  for (; i < limit && i + 32 + reach <= end; i += 32) {
    const __m256i before = load(i - 1);
    const __m256i here = load(i);
    const __m256i line_end =
        _mm256_or_si256(_mm256_cmpeq_epi8(before, cr), _mm256_cmpeq_epi8(before, lf));
    const __m256i first_ends =
        _mm256_and_si256(_mm256_cmpeq_epi8(here, first_head),
                         _mm256_cmpeq_epi8(load(i + first.size() - 1), first_tail));
    const __m256i second_ends =
        _mm256_and_si256(_mm256_cmpeq_epi8(here, second_head),
                         _mm256_cmpeq_epi8(load(i + second.size() - 1), second_tail));
    const auto mask = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(line_end, _mm256_or_si256(first_ends, second_ends))));
    size_t found;
    if (mask != 0 && CheckMask(w, end, limit, first, second, i, mask, found)) return found;
  }
  return limit;
}

bool HasAvx2() {
  static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  return has;
}
#endif

LineReader::SkipSearch skip_search = LineReader::SkipSearch::kFastest;

// The first position below `limit` where a line begins with `first` or `second`, the
// texts lying wholly before `end`; `limit` when there is none. w[0] begins a line and
// w[0, end) holds no NUL or Ctrl-Z.
size_t FindLineBeginningWith(const char* w, size_t end, size_t limit, std::string_view first,
                             std::string_view second) {
  if (limit == 0) return 0;
  if (LineBeginsWithText(w, end, 0, first, second)) return 0;
  size_t i = 1;
#if defined(QUORVANE_X86_SIMD)
  using Search = LineReader::SkipSearch;
  if (skip_search != Search::kBytes) {
    const bool avx2 =
        skip_search == Search::kAvx2 || (skip_search == Search::kFastest && HasAvx2());
    const size_t found = avx2 ? SearchAvx2(w, end, limit, first, second, i)
                              : SearchSse2(w, end, limit, first, second, i);
    if (found < limit) return found;
  }
#endif
  for (; i < limit; ++i) {
    if ((w[i - 1] == kCr || w[i - 1] == kLf) && LineBeginsWithText(w, end, i, first, second)) {
      return i;
    }
  }
  return limit;
}

// The position right after the last line-ending CR below `limit`; 0 when there is none.
// w[0] begins a line and w[0, limit) holds no NUL or Ctrl-Z.
size_t AfterLastLineEnd(const char* w, size_t limit) {
  size_t end = limit;
  while (end > 0) {
    const size_t at = std::string_view(w, end).rfind(kCr);
    if (at == std::string_view::npos) return 0;
    if (StateAt(w, at) != RuleState::kAfterLineLf) return at + 1;
    end = at;
  }
  return 0;
}

bool Skippable(std::string_view text) {
  return !text.empty() && text.find_first_of(std::string_view("\r\n\0\x1a", 4)) == text.npos;
}

}  // namespace

bool LineReader::UseSkipSearch(SkipSearch search) {
#if defined(QUORVANE_X86_SIMD)
  if (search == SkipSearch::kAvx2 && !HasAvx2()) return false;
#else
  if (search == SkipSearch::kSse2 || search == SkipSearch::kAvx2) return false;
#endif
  skip_search = search;
  return true;
}

void LineReader::Refill() {
  const size_t unread = len_ - pos_;
  std::memmove(buffer_.get(), buffer_.get() + pos_, unread);
  clean_known_ = false;
  pos_ = 0;
  len_ = unread;
  while (len_ < kBlockSize) {
    const size_t got = file_.Read(buffer_.get() + len_, kBlockSize - len_);
    if (got == 0) {
      eof_ = true;
      break;
    }
    len_ += got;
  }
}

void LineReader::SkipLinesNotStartingWith(std::string_view first, std::string_view second) {
  if (!Skippable(first) || !Skippable(second)) return;
  const size_t longest = std::max(first.size(), second.size());
  bool refilled = false;  // since the last move: more bytes cannot help any more
  for (;;) {
    TakePendingLineFeed();
    if (!Fill()) return;  // the physical end
    // From a line start up to the first NUL or Ctrl-Z, the raw bytes are the lines'
    // characters and the rule needs nothing from before.
    if (!clean_known_ || pos_ < clean_from_ || pos_ > clean_to_) {
      const char* p = buffer_.get() + pos_;
      const char* stop = static_cast<const char*>(std::memchr(p, '\0', len_ - pos_));
      if (stop == nullptr) stop = buffer_.get() + len_;
      if (const void* z = std::memchr(p, kCtrlZ, static_cast<size_t>(stop - p))) {
        stop = static_cast<const char*>(z);
      }
      clean_known_ = true;
      clean_from_ = pos_;
      clean_to_ = static_cast<size_t>(stop - buffer_.get());
    }
    const char* w = buffer_.get() + pos_;
    const size_t clean = clean_to_ - pos_;
    // A line that begins before `limit` is decided here: the longer text fits in the
    // clean bytes after its start, or the file ends before it could.
    const bool clean_to_end = eof_ && clean_to_ == len_;
    const size_t limit = clean_to_end ? clean : (clean >= longest ? clean - longest + 1 : 0);
    const size_t found = FindLineBeginningWith(w, clean, limit, first, second);
    if (found < limit) {
      pos_ += found;
      return;  // a line start: no LF pending, no LF of a line before it
    }
    if (clean_to_end) {
      pos_ = len_;
      return;
    }
    const size_t after = AfterLastLineEnd(w, limit);
    if (after > 0) {
      pos_ += after;
      pending_lf_ = true;
      refilled = false;
      continue;
    }
    // No whole line is decided in what the buffer holds. More bytes help only when the
    // buffer ends before a NUL or Ctrl-Z and has room for them.
    if (refilled || eof_ || clean_to_ < len_ || (pos_ == 0 && len_ == kBlockSize)) return;
    Refill();
    refilled = true;
  }
}

}  // namespace quorvane
