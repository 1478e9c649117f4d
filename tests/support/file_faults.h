// A file-operation observer for tests that make one operation of a run fail.
#pragma once

#include <string>

#include "platform/failure.h"
#include "platform/file_observer.h"

namespace quorvane::test {

// Counts the operations that may fail, and fails the `fail_at`-th of them (counted from
// 1) with `kind`; with `fail_at` 0 none fails. Clean-up operations are let through and
// not counted.
class FaultAt : public FileOperationObserver {
 public:
  explicit FaultAt(long fail_at = 0, FailureKind kind = FailureKind::kOther)
      : fail_at_(fail_at), kind_(kind) {}

  void Before(const FileOperationEvent& operation) override {
    if (!operation.may_fail) return;
    if (++count_ == fail_at_) {
      Fail(kind_, std::string("injected failure: ") + FileOperationName(operation.kind) + " " +
                      std::string(operation.path));
    }
  }

  // The operations counted so far.
  long count() const { return count_; }

 private:
  long fail_at_;
  FailureKind kind_;
  long count_ = 0;
};

}  // namespace quorvane::test
