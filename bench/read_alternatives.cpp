// The ways a scan of the log could read and search it, each alone in a process of its own,
// for timing with bench_timer beside bench_read_floor: the figures that chose how the
// line reader reads a large log (common/read_ahead.h). Each way searches every byte of
// the file once with the log search's vector search (FindTextAfterBreakOrStop, for the
// benchmark caller's two log-on texts) and prints the bytes and the places found.
//
//   bench_read_alternatives WAY FILE
//
//   read        read() in 256 KiB blocks, no search: the floor
//   serial      read() a block, search it, and on: the line reader alone
//   ring        a second thread reads ahead into a ring of three blocks while this one
//               searches them: the search looks at bytes another processor copied
//   split:N     N threads (this one among them) read and search a block each in turns:
//               what the line reader does with N of 2 or 3
//   mmap:K      the file mapped K KiB at a time, each window searched and unmapped
//   mmap:K:a    the same with madvise MADV_SEQUENTIAL and MADV_WILLNEED on each window
//   mmap:K:p    the same with MAP_POPULATE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/byte_search.h"

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr std::string_view kFirst = "KEN OYELARAN logged on at";
constexpr std::string_view kSecond = "OKAPI logged on at";

size_t Search(const char* w, size_t n) {
  size_t found = 0;
  if (n < 2) return 0;
  for (size_t from = 1;; ++found) {
    const size_t at = quorvane::FindTextAfterBreakOrStop(w, from, n, kFirst, kSecond);
    if (at >= n) return found;
    from = at + 1;
  }
}

char* Aligned(std::unique_ptr<char[]>& storage, size_t n) {
  storage.reset(new char[n + 4096]);
  const auto at = reinterpret_cast<std::uintptr_t>(storage.get());
  return storage.get() + (4096 - at % 4096) % 4096;
}

void Spin(const std::atomic<unsigned>& value, unsigned above) {
  while (value.load(std::memory_order_acquire) <= above) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_read_alternatives WAY FILE\n");
    return 2;
  }
  const std::string way = argv[1];
  const int fd = ::open(argv[2], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[2]);
    return 2;
  }
  size_t total = 0;
  size_t found = 0;
  std::unique_ptr<char[]> storage;
  if (way == "read" || way == "serial") {
    char* block = Aligned(storage, kBlock);
    for (ssize_t got; (got = ::read(fd, block, kBlock)) > 0;) {
      total += static_cast<size_t>(got);
      if (way == "serial") found += Search(block, static_cast<size_t>(got));
    }
  } else if (way == "ring") {
    constexpr unsigned kSlots = 3;
    char* ring = Aligned(storage, kSlots * kBlock);
    ssize_t got[kSlots];
    std::atomic<unsigned> filled{0};
    std::atomic<unsigned> free_until{kSlots};
    std::thread reader([&] {
      for (unsigned b = 0;; ++b) {
        if (b >= kSlots) Spin(free_until, b);
        got[b % kSlots] = ::read(fd, ring + (b % kSlots) * kBlock, kBlock);
        filled.store(b + 1, std::memory_order_release);
        if (got[b % kSlots] <= 0) return;
      }
    });
    for (unsigned b = 0;; ++b) {
      Spin(filled, b);
      const ssize_t n = got[b % kSlots];
      if (n <= 0) break;
      total += static_cast<size_t>(n);
      found += Search(ring + (b % kSlots) * kBlock, static_cast<size_t>(n));
      free_until.store(b + 1 + kSlots, std::memory_order_release);
    }
    reader.join();
  } else if (way.rfind("split:", 0) == 0) {
    const int threads = std::atoi(way.c_str() + 6);
    if (threads < 1 || threads > 8) return 2;
    std::atomic<size_t> all{0};
    std::atomic<size_t> places{0};
    const auto work = [&](int first) {  // the blocks `first`, first + threads, ...
      std::unique_ptr<char[]> own;
      char* block = Aligned(own, kBlock);
      size_t bytes = 0;
      size_t hits = 0;
      for (off_t at = first * static_cast<off_t>(kBlock);;
           at += threads * static_cast<off_t>(kBlock)) {
        const ssize_t got = ::pread(fd, block, kBlock, at);
        if (got <= 0) break;
        bytes += static_cast<size_t>(got);
        hits += Search(block, static_cast<size_t>(got));
      }
      all += bytes;
      places += hits;
    };
    std::thread others[8];
    for (int k = 1; k < threads; ++k) others[k] = std::thread(work, k);
    work(0);
    for (int k = 1; k < threads; ++k) others[k].join();
    total = all;
    found = places;
  } else if (way.rfind("mmap:", 0) == 0) {
    const size_t window = std::strtoul(way.c_str() + 5, nullptr, 10) << 10;
    const bool advise = way.find(":a") != std::string::npos;
    const bool populate = way.find(":p") != std::string::npos;
    struct stat facts;
    if (window == 0 || ::fstat(fd, &facts) != 0) return 2;
    const size_t size = static_cast<size_t>(facts.st_size);
    for (size_t at = 0; at < size; at += window) {
      const size_t n = std::min(window, size - at);
      void* map = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd,
                         static_cast<off_t>(at));
      if (map == MAP_FAILED) {
        std::perror("mmap");
        return 2;
      }
      if (advise) {
        ::madvise(map, n, MADV_SEQUENTIAL);
        ::madvise(map, n, MADV_WILLNEED);
      }
      found += Search(static_cast<const char*>(map), n);
      total += n;
      ::munmap(map, n);
    }
  } else {
    std::fprintf(stderr, "bench_read_alternatives: no way '%s'\n", way.c_str());
    return 2;
  }
  ::close(fd);
  std::printf("%zu bytes, %zu places\n", total, found);
  return 0;
}
