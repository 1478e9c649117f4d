// The one exception type of the program: every failure of its code is thrown as it, and
// each of its programs turns one into its text at one boundary.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvane {

// What the error handler in force distinguishes: the named file does not exist in a
// directory that does (kMissingFile), or anything else (kOther).
enum class FailureKind { kMissingFile, kOther };

// Thrown wherever a failure happens. Caught once by the run sequence (the handler's
// message on row 20), by the setup check where it reads a file (its finding), by the
// preview for each picture and for the whole (its problem line), and by the server for each
// call, each folder's look and its start (a log line, or the line it does not start with).
class RunFailure : public std::runtime_error {
 public:
  RunFailure(FailureKind kind, const std::string& detail)
      : std::runtime_error(detail), kind_(kind) {}
  // A failure whose handler shows `shown` in place of its own message for `kind`.
  RunFailure(FailureKind kind, const std::string& detail, std::string shown)
      : std::runtime_error(detail), kind_(kind), shown_(std::move(shown)) {}
  FailureKind kind() const { return kind_; }
  const std::string& shown() const { return shown_; }

 private:
  FailureKind kind_;
  std::string shown_;
};

[[noreturn]] inline void Fail(FailureKind kind, const std::string& detail) {
  throw RunFailure(kind, detail);
}

}  // namespace quorvane
