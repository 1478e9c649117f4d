// What the byte searches' files share (byte_search.cpp, byte_search_words.cpp and the file
// of the target processor that the build picks: byte_search_x86.cpp, byte_search_neon.cpp
// or byte_search_generic.cpp): the byte loops, which define the searches, and the table of
// one way to run them.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/ascii.h"
#include "platform/byte_search_paths.h"

namespace quorvane::byte_search_parts {

using byte_search_paths::Path;

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
inline constexpr char kNul = '\0';

struct Texts {
  std::string_view first;
  std::string_view second;
};

inline bool IsStop(char c) { return c == kNul || c == kCtrlZ; }
inline bool IsBreak(char c) { return c == kCr || c == kLf; }

// Byte by byte: most places checked differ in their first bytes.
inline bool TextAt(const char* w, size_t at, size_t end, std::string_view text) {
  if (end - at < text.size()) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (w[at + k] != text[k]) return false;
  }
  return true;
}

// Whether w[p] answers FindTextAfterBreakOrStop.
inline bool TextOrStopAt(const char* w, size_t p, size_t end, const Texts& texts) {
  return IsStop(w[p]) ||
         (IsBreak(w[p - 1]) && (TextAt(w, p, end, texts.first) || TextAt(w, p, end, texts.second)));
}

// ---- The byte loops: the searches' definition, and the end of every block that is too
// short for a vector step.

inline size_t TextsBytes(const char* w, size_t from, size_t end, const Texts& texts) {
  for (size_t p = from; p < end; ++p) {
    if (TextOrStopAt(w, p, end, texts)) return p;
  }
  return end;
}

inline size_t CrOrStopBytes(const char* w, size_t from, size_t end) {
  for (size_t p = from; p < end; ++p) {
    if (w[p] == kCr || IsStop(w[p])) return p;
  }
  return end;
}

inline size_t LastCrBytes(const char* w, size_t from, size_t end) {
  for (size_t p = end; p > from; --p) {
    if (w[p - 1] == kCr) return p - 1;
  }
  return end;
}

// The three searches of one way.
struct Searches {
  Path path;
  size_t (*texts)(const char*, size_t, size_t, const Texts&);
  size_t (*cr_or_stop)(const char*, size_t, size_t);
  size_t (*last_cr)(const char*, size_t, size_t);
};

inline Searches BytesSearches() { return {Path::kBytes, TextsBytes, CrOrStopBytes, LastCrBytes}; }

// A machine word at a time, on every processor (byte_search_words.cpp).
Searches WordsSearches();

// Given by the file of the target processor: whether this processor runs `path`, a way
// with vectors (false for one the file does not have), and the searches of a way it runs.
bool ProcessorRuns(Path path);
Searches ProcessorSearches(Path path);

}  // namespace quorvane::byte_search_parts
