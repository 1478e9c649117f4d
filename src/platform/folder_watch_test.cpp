#include "platform/folder_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A file made in the folder ends a long wait, told as a change; a wait with no change
// lasts its time; a stop asked ends a wait.
TEST(FolderWatch, AFileMadeInTheFolderEndsTheWait) {
  test::BbsDir dir;
  FolderWatch watch(dir.root());
  if (!watch.watching()) GTEST_SKIP() << "this file system tells no changes";
  EXPECT_FALSE(watch.Wait(milliseconds(20), {}));

  std::thread maker([&] {
    std::this_thread::sleep_for(milliseconds(50));
    dir.Write("Q0000001.REQ", "x");
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(watch.Wait(seconds(30), {}));
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(20));
  maker.join();

  // A change while nobody waits is told by the next wait at once.
  dir.Remove("Q0000001.REQ");
  EXPECT_TRUE(watch.Wait(seconds(30), {}));
  EXPECT_FALSE(watch.Wait(milliseconds(20), {}));
}

TEST(FolderWatch, AStopEndsTheWait) {
  test::BbsDir dir;
  FolderWatch watch(dir.root());
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(50));
    stop = true;
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(watch.Wait(seconds(60), [&] { return stop.load(); }));
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(30));
  stopper.join();
}

// A folder that cannot be watched (not there) is waited on for the whole time.
TEST(FolderWatch, AFolderThatIsNotThereIsWaitedOnForTheWholeTime) {
  FolderWatch watch("/nonexistent/quorvane-folder-watch");
  EXPECT_FALSE(watch.watching());
  EXPECT_FALSE(watch.Wait(milliseconds(20), {}));
}

}  // namespace
}  // namespace quorvane
