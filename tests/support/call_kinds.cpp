/*
 * Pairs each kind of call with its log-entry builder and its flags, and generates patterned
 * history records.
 */
#include "tests/support/call_kinds.h"

#include "tests/support/bbs_dir.h"

namespace quorvane::test {

const CallKind kCallKinds[4] = {
    {"known caller", KnownCallerEntry, false, false},
    {"new user", NewUserEntry, true, false},
    {"dropped carrier", DropCarrierEntry, false, true},
    {"new user who dropped carrier", NewUserDroppedEntry, true, true},
};

std::string HistoryPattern(size_t length, size_t count, size_t seed) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  std::string out;
  for (size_t r = 0; r < count; ++r) {
    // Each record starts 7 characters further on in the 46-character alphabet: with seed 0, record
    // 1 begins at 'h'.
    for (size_t j = 0; j < length; ++j) out += kAlphabet[(r * 7 + j + seed) % 46];
  }
  return out;
}

}  // namespace quorvane::test
