// The four kinds of call a run tells apart, for tests that go through each of them, and
// history files whose every byte tells its record and position apart.
#pragma once

#include <string>

namespace quorvane::test {

struct CallKind {
  const char* name;
  // The caller's log entry for this kind of call.
  std::string (*entry)(const std::string& name, const std::string& date, int call);
  bool new_user;
  bool dropped_carrier;
};

// Known caller, new user, dropped carrier, new user who dropped carrier.
extern const CallKind kCallKinds[4];

// `count` records of `length` bytes, each byte telling its record and position apart.
std::string HistoryPattern(size_t length, size_t count, size_t seed);

}  // namespace quorvane::test
