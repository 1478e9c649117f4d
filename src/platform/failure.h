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
  FailureKind kind() const { return kind_; }

 private:
  FailureKind kind_;
};

[[noreturn]] inline void Fail(FailureKind kind, const std::string& detail) {
  throw RunFailure(kind, detail);
}

}  // namespace quorvane
