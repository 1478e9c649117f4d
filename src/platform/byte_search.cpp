#include "platform/byte_search.h"

#include <vector>

#include "platform/byte_search_parts.h"
#include "platform/byte_search_paths.h"

namespace quorvane {
namespace {

using byte_search_parts::Searches;
using byte_search_parts::Texts;
using byte_search_paths::Path;

// ---- The choice of a way, once, from what the processor has.

// The byte and word loops run on every processor.
bool Runs(Path path) {
  return path == Path::kBytes || path == Path::kWords || byte_search_parts::ProcessorRuns(path);
}

Searches SearchesOf(Path path) {
  if (path == Path::kBytes) return byte_search_parts::BytesSearches();
  if (path == Path::kWords) return byte_search_parts::WordsSearches();
  return byte_search_parts::ProcessorSearches(path);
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
    case Path::kWords:
      return "words";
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
  for (Path path : {Path::kBytes, Path::kWords, Path::kSse2, Path::kAvx2, Path::kNeon}) {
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
