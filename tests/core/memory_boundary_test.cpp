// The programs' last memory boundary (execute/memory_boundary.h): a failed
// allocation that no step of a run answers is told to the user, and the
// program ends; the run it stopped leaves the paper folder as a kill leaves
// it: every file whole and nothing lost, nothing temporary behind, and the
// same papers applied again give the folder of a run never stopped.
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>

#include "execute/memory_boundary.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "support/allocation_failure.h"
#include "support/history_checks.h"
#include "support/crash_scenario.h"
#include "support/fixed_clock.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"
#include "update/error_reporter.h"

namespace {

TEST(MemoryBoundary, TellsTheUserWithTheMemoryMessageAndAnswersThatTheProgramEnds) {
  testsupport::ScriptedMessageBoxes boxes;
  platform::SetApplicationName("VURIDEDE");
  EXPECT_FALSE(execute::RunWithinMemoryBoundary([] { throw std::bad_alloc(); }));
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].text, "メモリが不足しています。");
  EXPECT_EQ(boxes.Calls()[0].caption, "VURIDEDE");
  EXPECT_EQ(boxes.Calls()[0].type, platform::kMbOk | platform::kMbIconStop | platform::kMbTaskModal);

  bool ran = false;
  EXPECT_TRUE(execute::RunWithinMemoryBoundary([&ran] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(boxes.Calls().size(), 1u);
}

// The paper folder without the log: a failure a step answers is logged, and
// the log stays after the next run, which succeeds.
testsupport::Snapshot WithoutLog(testsupport::Snapshot folder) {
  folder.erase(update::kErrorLogName);
  return folder;
}

TEST(MemoryBoundary, ARunStoppedThereLeavesThePaperFolderAsAKillWould) {
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::TestFolder root;
  testsupport::CrashScenario scenario(root.Path(), 3);
  testsupport::ScriptedMessageBoxes boxes;
  ASSERT_TRUE(scenario.Prepare());
  const testsupport::Snapshot before = scenario.PaperFolder();
  int allocations = 0;
  update::UpdateResult answer = update::UpdateResult::kFailed;
  {
    testsupport::ScopedAllocationFailure counting(INT_MAX);
    answer = scenario.Run();
    allocations = counting.Made();
  }
  const testsupport::Snapshot expected = scenario.PaperFolder();
  ASSERT_EQ(answer, update::UpdateResult::kSucceeded);
  ASSERT_GT(allocations, 100);

  // Every allocation of a run would take minutes under the sanitizers: a
  // sample spread over the whole run, each step's among them.
  const int stride = allocations / 97 + 1;
  int stopped = 0;
  for (int n = 1; n <= allocations; n += stride) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " failed");
    ASSERT_TRUE(scenario.Prepare());
    bool ran = true;
    {
      testsupport::ScopedAllocationFailure failure(n);
      ran = execute::RunWithinMemoryBoundary([&scenario] { (void)scenario.Run(); });
      ASSERT_TRUE(failure.Failed());
    }
    if (!ran) {
      ++stopped;
      EXPECT_EQ(scenario.CheckNothingLost(), "");
      EXPECT_TRUE(scenario.TempFiles().empty());
    }
    EXPECT_EQ(scenario.Run(), answer);
    EXPECT_TRUE(WithoutLog(scenario.PaperFolder()) == expected);
    EXPECT_TRUE(scenario.TempFiles().empty());
    EXPECT_EQ(testsupport::UndoEveryRun(root / "Paper"), "");
    EXPECT_TRUE(WithoutLog(scenario.PaperFolder()) == before);
    if (HasFailure()) break;
  }
  EXPECT_GT(stopped, 0);
  EXPECT_EQ(boxes.Calls().size(), static_cast<size_t>(stopped));
}

}  // namespace
