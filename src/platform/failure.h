// The one exception type of the program: every failure ends the run through it.
#pragma once

#include <stdexcept>
#include <string>

namespace quorvane {

// What the error handler in force distinguishes: the named file does not exist in a
// directory that does (kMissingFile), or anything else (kOther).
enum class FailureKind { kMissingFile, kOther };

// Thrown wherever a failure happens; caught once, by the run sequence.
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
