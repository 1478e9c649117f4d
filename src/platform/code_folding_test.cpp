// Calls through a std::function of an empty lambda, in a file that also has an empty member
// function of the same shape. GCC for 32-bit Windows, folding identical code, made the
// lambda's caller-pops invoker an alias of the member, which pops its own argument on
// return: each call then left the stack pointer 4 bytes higher, and the caller's next
// arguments were written over its own variables. The Windows build turns that folding off;
// this shows that it is off (without it, this test crashes).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace quorvane {
namespace {

struct Facts {
  int values[4];
};

class Listener {
 public:
  virtual ~Listener() = default;
  virtual void Heard(const Facts& facts) = 0;
};

// Its Heard is the empty member whose code is that of the lambda's invoker below.
class Deaf : public Listener {
 public:
  void Heard(const Facts&) override {}
};

struct Place {
  int where;
};

// Keeps Deaf's table of virtual functions, and so its Heard, in the program.
Listener* volatile kept_listener = nullptr;

// Where a variable of a fresh call stands: it moves with the caller's stack pointer.
[[gnu::noinline]] void NoteStack(std::uintptr_t& at) {
  volatile char here = 0;
  at = reinterpret_cast<std::uintptr_t>(&here);
}

[[gnu::noinline]] std::intptr_t StackCreepOver(const std::function<void(const Place&)>& call) {
  const Place place{1};
  std::uintptr_t before = 0;
  std::uintptr_t after = 0;
  NoteStack(before);
  for (int i = 0; i < 8; ++i) call(place);
  NoteStack(after);
  return static_cast<std::intptr_t>(after - before);
}

TEST(CodeFolding, AnEmptyLambdaBesideAnEmptyMemberLeavesTheStackWhereItWas) {
  Deaf deaf;
  kept_listener = &deaf;
  const std::function<void(const Place&)> nothing = [](const Place&) {};
  EXPECT_EQ(StackCreepOver(nothing), 0);
  kept_listener = nullptr;
}

}  // namespace
}  // namespace quorvane
