// Reads a file from its start to its end with read() in pieces of 256 KiB and does
// nothing with the bytes: the floor under any program that has to look at every byte of
// the log, which the benchmark sets beside the program, grep and wc. The buffer is
// aligned as the file's pages are: on some processors (AMD Zen 3, for one) the kernel's
// copy runs several times slower into a buffer a few bytes off that alignment.
//
//   bench_read_floor FILE
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_read_floor FILE\n");
    return 2;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 2;
  }
  constexpr size_t kPiece = 256 * 1024;
  constexpr size_t kAlignment = 4096;
  std::unique_ptr<char[]> storage(new char[kPiece + kAlignment]);
  char* buffer = storage.get();
  buffer += (kAlignment - reinterpret_cast<std::uintptr_t>(buffer) % kAlignment) % kAlignment;
  unsigned long long total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, kPiece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror(argv[1]);
      return 2;
    }
    if (got == 0) break;
    total += static_cast<unsigned long long>(got);
  }
  ::close(fd);
  std::printf("%llu\n", total);
  return 0;
}
