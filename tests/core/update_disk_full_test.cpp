// A disk that fills up during a run: from a chosen point on, every write
// (or every flush, or both) fails, as on a full disk. Whatever the point,
// nothing is torn or lost, the run answers success only when it did all its
// work, and the next run on a disk with room gives the uninterrupted result;
// the history then takes both runs back to the folder as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fault_injector.h"
#include "platform/win_constants.h"
#include "support/crash_scenario.h"
#include "support/fixed_clock.h"
#include "support/history_checks.h"
#include "support/test_folder.h"

namespace {

using platform::FaultInjector;
using platform::FileOp;

constexpr int kPapersPerFile = 40;

// The paper folder without the log: a failed run may leave a report, which
// the next run does not take back.
testsupport::Snapshot WithoutLog(testsupport::Snapshot snapshot) {
  snapshot.erase("QMPLERR.LOG");
  return snapshot;
}

struct FullFrom {
  const char* what;
  double writes;   // the share of the run's writes after which all fail; < 0: none
  double flushes;  // the same for flushes
};

class UpdateDiskFull : public testing::TestWithParam<FullFrom> {};

TEST_P(UpdateDiskFull, NothingIsLostAndTheNextRunFinishesTheJob) {
  testsupport::FixedClock clock(2024, 5, 17);
  testsupport::TestFolder root;
  testsupport::CrashScenario scenario(root.Path(), kPapersPerFile);
  platform::ScopedFaultReset reset;

  ASSERT_TRUE(scenario.Prepare());
  FaultInjector::Reset();  // the run's operations only
  ASSERT_EQ(scenario.Run(), update::UpdateResult::kSucceeded);
  const testsupport::Snapshot expected = scenario.PaperFolder();
  const int writes = FaultInjector::Count(FileOp::kWrite);
  const int flushes = FaultInjector::Count(FileOp::kFlush);
  ASSERT_GT(writes, 10);
  ASSERT_GT(flushes, 3);

  FaultInjector::Reset();
  ASSERT_TRUE(scenario.Prepare());
  const testsupport::Snapshot before = scenario.PaperFolder();
  const auto point = [](double share, int count) { return 1 + static_cast<int>(share * (count - 1)); };
  if (GetParam().writes >= 0)
    FaultInjector::FailFrom(FileOp::kWrite, point(GetParam().writes, writes), platform::kErrorDiskFull);
  if (GetParam().flushes >= 0)
    FaultInjector::FailFrom(FileOp::kFlush, point(GetParam().flushes, flushes), platform::kErrorDiskFull);
  const update::UpdateResult answer = scenario.Run();
  FaultInjector::Reset();

  EXPECT_EQ(scenario.CheckNothingLost(), "");
  if (answer == update::UpdateResult::kSucceeded) {
    EXPECT_TRUE(WithoutLog(scenario.PaperFolder()) == WithoutLog(expected)) << "success without the work";
  }
  EXPECT_EQ(scenario.Run(), update::UpdateResult::kSucceeded);
  EXPECT_TRUE(WithoutLog(scenario.PaperFolder()) == WithoutLog(expected));
  EXPECT_TRUE(scenario.TempFiles().empty());
  // Whatever the full disk left of the first run's entry undoes right.
  EXPECT_EQ(testsupport::UndoEveryRun(root / "Paper"), "");
  EXPECT_TRUE(WithoutLog(scenario.PaperFolder()) == before);
}

INSTANTIATE_TEST_SUITE_P(Points, UpdateDiskFull,
                         testing::Values(FullFrom{"WritesFromTheFirst", 0.0, -1}, FullFrom{"WritesFromAQuarter", 0.25, -1},
                                         FullFrom{"WritesFromHalfWay", 0.5, -1},
                                         FullFrom{"WritesFromThreeQuarters", 0.75, -1},
                                         FullFrom{"WritesFromTheLast", 1.0, -1}, FullFrom{"FlushesFromTheFirst", -1, 0.0},
                                         FullFrom{"FlushesFromHalfWay", -1, 0.5}, FullFrom{"FlushesFromTheLast", -1, 1.0},
                                         FullFrom{"BothFromHalfWay", 0.5, 0.5}),
                         [](const auto& param_info) { return std::string(param_info.param.what); });

}  // namespace
