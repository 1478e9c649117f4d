#include "inputs/run_inputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/files.h"
#include "tests/support/bbs_dir.h"

namespace quorvane {
namespace {

// The handlers in the order the reads name them, and the exclude check's answers.
class Reads : public RunInputsObserver {
 public:
  void Reading(HandlerId handler, const RunInputs&) override { handlers.push_back(handler); }
  void ExcludeChecked(const RunInputs& read) override {
    answers.push_back(read.exclude_line.value_or("(none)"));
  }
  std::vector<HandlerId> handlers;
  std::vector<std::string> answers;
};

constexpr HandlerId kConfig = HandlerId::kConfig;
constexpr HandlerId kDrop = HandlerId::kDropFile;
constexpr HandlerId kExclude = HandlerId::kExcludeList;
constexpr HandlerId kLog = HandlerId::kCallersLog;

TEST(RunInputs, EachReadUnderItsHandlerUpToTheGate) {
  const std::string today = test::TestLogDate();
  static const struct {
    const char* name;
    const char* exclude_flag;
    const char* exclude_list;  // nullptr: no Qvexclud.txt
    std::string log;
    Gate gate;
    std::vector<HandlerId> handlers;
    std::vector<std::string> answers;
  } cases[] = {
      {"a call of today",
       "NO",
       "JOHN DOE\r\n",
       test::KnownCallerEntry("JOHN DOE", today, 1),
       Gate::kPlanned,
       {kConfig, kDrop, kLog},
       {}},
      {"no call of today",
       "NO",
       nullptr,
       test::KnownCallerEntry("JOHN DOE", "12/21/26", 1),
       Gate::kNoCallToday,
       {kConfig, kDrop, kLog},
       {}},
      {"on the list in another letter case: the log is not read",
       "YES",
       "Nobody\r\njohn doe\r\n",
       "",
       Gate::kExcluded,
       {kConfig, kDrop, kExclude},
       {"john doe"}},
      {"the alias on the list",
       "YES",
       "jd\r\n",
       "",
       Gate::kExcluded,
       {kConfig, kDrop, kExclude},
       {"jd"}},
      {"not on the list",
       "YES",
       "JOHN\r\n",
       test::NewUserEntry("JOHN DOE", today, 1),
       Gate::kPlanned,
       {kConfig, kDrop, kExclude, kLog},
       {"(none)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BbsDir dir;
    dir.Setup(test::ConfigWith({{16, c.exclude_flag}}), test::DropLines{}, c.log);
    if (c.exclude_list != nullptr) dir.Write("Qvexclud.txt", c.exclude_list);
    FileSystem fs(dir.root());
    FixedClock clock(test::TestNow());
    RunInputs read;
    Reads reads;
    EXPECT_EQ(ReadRunInputs(fs, clock, read, reads), c.gate);
    EXPECT_EQ(reads.handlers, c.handlers);
    EXPECT_EQ(reads.answers, c.answers);
    EXPECT_EQ(read.caller.UserName, "JOHN DOE");
    if (c.gate == Gate::kPlanned) {
      EXPECT_EQ(read.caller.CallerCallsToday, 1);
      EXPECT_EQ(read.caller.NewUserFlag, read.scan.NewUserFlag.value_or(false));
    }
  }
}

TEST(RunInputs, AMissingInputIsTheFailureOfItsRead) {
  static const struct {
    const char* name;
    const char* removed;
    HandlerId last;
  } cases[] = {
      {"no configuration", "Quorvane.cfg", kConfig},
      {"no drop file", "Tribbs.sys", kDrop},
      {"no exclude list", "Qvexclud.txt", kExclude},
      {"no callers log", "LOGS/callers.log", kLog},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::BbsDir dir;
    dir.Setup(test::ConfigWith({{16, "YES"}}), test::DropLines{},
              test::KnownCallerEntry("JOHN DOE", test::TestLogDate(), 1));
    dir.Write("Qvexclud.txt", "NOBODY\r\n");
    dir.Remove(c.removed);
    FileSystem fs(dir.root());
    FixedClock clock(test::TestNow());
    RunInputs read;
    Reads reads;
    try {
      ReadRunInputs(fs, clock, read, reads);
      ADD_FAILURE() << "read without its file";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.kind(), FailureKind::kMissingFile);
    }
    ASSERT_FALSE(reads.handlers.empty());
    EXPECT_EQ(reads.handlers.back(), c.last);
  }
}

}  // namespace
}  // namespace quorvane
