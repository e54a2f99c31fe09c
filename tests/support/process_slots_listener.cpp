// Every suite's entry: before and after each test, the process-wide slots
// (services, clock, temporary folder, message pump hook, application name,
// kept folder names, armed faults) go back to the backend's own, so a test
// that stops half-way leaves nothing installed for the next one.
#include <gtest/gtest.h>

#include "platform/process_slots.h"

namespace {

class ProcessSlotsReset : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override { platform::ResetProcessSlots(); }
  void OnTestEnd(const testing::TestInfo&) override { platform::ResetProcessSlots(); }
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessSlotsReset);
  return RUN_ALL_TESTS();
}
