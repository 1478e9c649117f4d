// The one text-line reader: every text file the system reads goes through it.
//
// A CR ends a line and a LF right after it is taken with it. Any other LF is a byte of
// the line, and so is a CR whose preceding byte in the file is such a LF. NUL bytes are
// dropped. A Ctrl-Z or the physical end ends the file; the file is at its end only when
// no byte is left or the next byte is a Ctrl-Z. Lines have no length limit: a line can
// be streamed in pieces so that the caller holds only what it needs of it, and lines that
// cannot begin with a given text can be passed over without being split at all.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/failure.h"
#include "platform/files.h"

namespace quorvane {

class LineReader {
 public:
  static constexpr size_t kBlockSize = 256 * 1024;

  // `what` names the file in failure texts.
  LineReader(InputFile& file, std::string what)
      : file_(file), what_(std::move(what)), buffer_(new char[kBlockSize]) {}

  // True when no byte is left or the next byte is a Ctrl-Z.
  bool AtEnd() {
    TakePendingLineFeed();
    if (!Fill()) return true;
    return buffer_[pos_] == kCtrlZ;
  }

  // The next line without its line end, NUL bytes dropped. Reading at the end of the
  // file is a failure (kOther).
  std::string ReadLine() {
    std::string line;
    ReadLine([&line](std::string_view piece) { line.append(piece); });
    return line;
  }

  // Streams the next line to sink(std::string_view) in one or more pieces.
  template <typename Sink>
  void ReadLine(Sink&& sink) {
    if (AtEnd()) Fail(FailureKind::kOther, "read past the end of " + what_);
    while (Fill()) {
      const char* p = buffer_.get() + pos_;
      const char* end = buffer_.get() + len_;
      const char* stop = static_cast<const char*>(std::memchr(p, '\r', end - p));
      if (stop == nullptr) stop = end;
      if (const void* nul = std::memchr(p, '\0', stop - p)) stop = static_cast<const char*>(nul);
      if (const void* sub = std::memchr(p, kCtrlZ, stop - p)) stop = static_cast<const char*>(sub);
      if (stop != p) {
        sink(std::string_view(p, static_cast<size_t>(stop - p)));
        after_content_lf_ = stop[-1] == '\n';
      }
      pos_ = static_cast<size_t>(stop - buffer_.get());
      if (stop == end) continue;
      char c = *stop;
      if (c == kCtrlZ) return;  // the file ends here; the line ends with it
      ++pos_;
      if (c == '\0') {
        after_content_lf_ = false;
        continue;
      }
      // A CR: part of the line right after a LF of the line, else the line end.
      if (after_content_lf_) {
        after_content_lf_ = false;
        sink(std::string_view("\r", 1));
        continue;
      }
      pending_lf_ = true;
      return;
    }
  }

  // Called between lines: passes over whole lines, each sure to begin with neither `first` nor
  // `second` (its NUL bytes dropped, as ReadLine gives it). Stops at the start of a line
  // that may begin with one of them, at a line it cannot decide from the buffer (one that
  // holds a NUL or a Ctrl-Z near its start, or that is longer than the buffer), or at the
  // end of the file; the next ReadLine reads that line, so a caller that checks each line
  // it reads learns the same with or without the skip. Passes over nothing when a text
  // is empty or holds a CR, LF, NUL or Ctrl-Z.
  void SkipLinesNotStartingWith(std::string_view first, std::string_view second);

  // The ways the skip can search a block: the fastest the processor has, or (for tests
  // of each one) plain byte by byte, SSE2 or AVX2. Returns false when the processor
  // lacks the one asked for, and keeps the one in use.
  enum class SkipSearch { kFastest, kBytes, kSse2, kAvx2 };
  static bool UseSkipSearch(SkipSearch search);

 private:
  static constexpr char kCtrlZ = '\x1a';

  // Makes at least one unread byte available; false at the physical end.
  bool Fill() {
    if (pos_ < len_) return true;
    if (eof_) return false;
    pos_ = 0;
    len_ = file_.Read(buffer_.get(), kBlockSize);
    clean_known_ = false;
    if (len_ == 0) eof_ = true;
    return len_ > 0;
  }

  // Moves the unread bytes to the front of the buffer and reads until it is full or the
  // file ends.
  void Refill();

  // After a line-ending CR, a LF that follows belongs to that line end.
  void TakePendingLineFeed() {
    if (!pending_lf_) return;
    if (!Fill()) return;
    pending_lf_ = false;
    if (buffer_[pos_] == '\n') ++pos_;
  }

  InputFile& file_;
  std::string what_;
  std::unique_ptr<char[]> buffer_;
  size_t pos_ = 0;
  size_t len_ = 0;
  bool eof_ = false;
  bool pending_lf_ = false;
  bool after_content_lf_ = false;
  // The skip's note of where the first NUL or Ctrl-Z after clean_from_ lies in the
  // buffer (clean_to_, or len_ when there is none), kept while the buffer holds the same
  // bytes so that repeated skips do not look through the same bytes again.
  bool clean_known_ = false;
  size_t clean_from_ = 0;
  size_t clean_to_ = 0;
};

}  // namespace quorvane
