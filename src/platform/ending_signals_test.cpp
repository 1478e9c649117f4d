// Blocking the ending signals on the threads that only help a run.
#include "platform/ending_signals.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane {
namespace {

bool BlockedOnANewThread() {
  bool blocked = false;
  std::thread([&blocked] { blocked = EndingSignalsBlockedHere(); }).join();
  return blocked;
}

// A thread started while the signals are blocked keeps them blocked; once the block ends the
// thread that made it has the signals it had, and so do threads it starts from then on. A
// block within a block leaves them blocked.
TEST(EndingSignalsBlocked, HoldsOnThisThreadAndOnThreadsStartedMeanwhile) {
  const bool before = EndingSignalsBlockedHere();
  const bool before_on_a_new_thread = BlockedOnANewThread();
  {
    EndingSignalsBlocked blocked;
    EXPECT_TRUE(EndingSignalsBlockedHere());
    EXPECT_TRUE(BlockedOnANewThread());
    { EndingSignalsBlocked again; }
    EXPECT_TRUE(EndingSignalsBlockedHere());
  }
  EXPECT_EQ(EndingSignalsBlockedHere(), before);
  EXPECT_EQ(BlockedOnANewThread(), before_on_a_new_thread);
}

}  // namespace
}  // namespace quorvane
