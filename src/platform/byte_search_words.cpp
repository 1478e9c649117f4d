// The searches a machine word at a time, for a processor without vectors for them (and
// DOS, whose program runs with SSE off). The bytes a search answers on are CR, LF, NUL
// and Ctrl-Z, all below 0x1B: a word whose bytes are all 0x1B or above holds none of them
// and is passed over whole, one subtraction and two ands for its 4 or 8 bytes. Each search
// goes from one byte below 0x1B to the next, which in a log are the CR and LF that end
// each line.
#include <cstdint>
#include <cstring>

#include "platform/byte_search_parts.h"

namespace quorvane::byte_search_parts {
namespace {

using Word = std::uintptr_t;
constexpr size_t kWordSize = sizeof(Word);
constexpr Word kOnes = ~Word{0} / 0xFF;  // 0x01 in every byte
constexpr Word kHighs = kOnes * 0x80;

// Every byte a search answers on lies below this one.
constexpr unsigned kLow = 0x1B;
static_assert(kCr < kLow && kLf < kLow && kNul < kLow && kCtrlZ < kLow);

Word Load(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Whether a byte of `word` is below kLow. Exact for any kLow up to 0x80: a byte of 0x80
// or above never counts (its high bit is taken out by ~word), and a borrow that runs into
// the byte above comes only from a byte that does count.
bool HasLowByte(Word word) { return ((word - kOnes * kLow) & ~word & kHighs) != 0; }

bool IsLow(char c) { return static_cast<unsigned char>(c) < kLow; }

// The first place in [from, end) that holds a byte below kLow; `end` when there is none.
size_t NextLow(const char* w, size_t from, size_t end) {
  size_t p = from;
  while (end - p >= kWordSize && !HasLowByte(Load(w + p))) p += kWordSize;
  while (p < end && !IsLow(w[p])) ++p;
  return p;
}

// The last place in [from, end) that holds a byte below kLow; `end` when there is none.
size_t LastLow(const char* w, size_t from, size_t end) {
  size_t p = end;
  while (p - from >= kWordSize && !HasLowByte(Load(w + p - kWordSize))) p -= kWordSize;
  while (p > from && !IsLow(w[p - 1])) --p;
  return p > from ? p - 1 : end;
}

// The places that answer are a stop, or the place right after a break: each is at or
// right after a low byte, looked at in turn; `from` itself may follow a break before it.
// After a break, a text is compared only where the place holds its first byte: the break
// after a CR is mostly its LF.
size_t TextsWords(const char* w, size_t from, size_t end, const Texts& texts) {
  if (from < end && TextOrStopAt(w, from, end, texts)) return from;
  const char first = texts.first[0];
  const char second = texts.second[0];
  for (size_t p = from;; ++p) {
    p = NextLow(w, p, end);
    if (p == end) return end;
    if (IsStop(w[p])) return p;
    if (!IsBreak(w[p]) || p + 1 == end) continue;
    const char next = w[p + 1];
    if (IsStop(next) || (next == first && TextAt(w, p + 1, end, texts.first)) ||
        (next == second && TextAt(w, p + 1, end, texts.second))) {
      return p + 1;
    }
  }
}

size_t CrOrStopWords(const char* w, size_t from, size_t end) {
  for (size_t p = from;; ++p) {
    p = NextLow(w, p, end);
    if (p == end || w[p] == kCr || IsStop(w[p])) return p;
  }
}

size_t LastCrWords(const char* w, size_t from, size_t end) {
  // The places from `limit` on are looked at.
  for (size_t limit = end; limit > from;) {
    const size_t p = LastLow(w, from, limit);
    if (p == limit) break;
    if (w[p] == kCr) return p;
    limit = p;
  }
  return end;
}

}  // namespace

Searches WordsSearches() { return {Path::kWords, TextsWords, CrOrStopWords, LastCrWords}; }

}  // namespace quorvane::byte_search_parts
