// The ways the searches of byte_search.h can run, for the tests that run each one against
// the plain byte loop. The program itself never includes this header: it always runs
// the fastest way the processor has.
#pragma once

#include <string_view>
#include <vector>

namespace quorvane::byte_search_paths {

enum class Path { kBytes, kWords, kSse2, kAvx2, kNeon };

std::string_view Name(Path path);

// The ways this processor can run, the byte loop first and the fastest last.
std::vector<Path> Available();

// Makes both searches run `path` from now on; false (and nothing changed) when the
// processor cannot run it.
bool Use(Path path);

// Runs `path` while it lives, then the way in use before.
class ScopedPath {
 public:
  explicit ScopedPath(Path path);
  ~ScopedPath();
  ScopedPath(const ScopedPath&) = delete;
  ScopedPath& operator=(const ScopedPath&) = delete;

 private:
  Path before_;
};

}  // namespace quorvane::byte_search_paths
