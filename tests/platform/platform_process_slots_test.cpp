// One call puts every process-wide slot back as the backend has it.
#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/fault_injector.h"
#include "platform/file_time.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/process_slots.h"
#include "platform/registry.h"
#include "platform/registry_memory.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"

namespace {

class NoLibraries : public platform::LibraryService {
 public:
  platform::LibraryHandle Load(const std::string&) override { return nullptr; }
  platform::ProcAddress GetProc(platform::LibraryHandle, const std::string&) override { return nullptr; }
  void Free(platform::LibraryHandle) override {}
};

TEST(ProcessSlots, ResetPutsEverySlotBack) {
  const std::string ownTempPath = platform::GetTempPath();
  testsupport::TestFolder folder;
  testsupport::ScriptedMessageBoxes boxes;
  platform::InMemoryRegistry registry;
  NoLibraries libraries;
  int pumps = 0;
  platform::SetRegistryService(&registry);
  platform::SetLibraryService(&libraries);
  // What only tests replace is set in the slots directly.
  platform::CurrentProcessSlots().clock = [] {
    platform::SystemTime t;
    t.year = 1999;
    return t;
  };
  platform::CurrentProcessSlots().tempFolder = folder.Path() + "\\";
  platform::CurrentProcessSlots().messagePumpHook = [&pumps] { ++pumps; };
  platform::SetApplicationName("VURIDEDE");
  platform::FaultInjector::FailNth(platform::FileOp::kDelete, 1, platform::kErrorAccessDenied);
  ASSERT_EQ(platform::GetTempPath(), folder.Path() + "\\");

  platform::ResetProcessSlots();

  EXPECT_EQ(&platform::CurrentMessageBoxService(), &platform::backend::DefaultMessageBoxService());
  EXPECT_EQ(&platform::Registry(), &platform::backend::DefaultRegistry());
  EXPECT_EQ(&platform::Libraries(), &platform::backend::DefaultLibraries());
  EXPECT_GE(platform::GetSystemTime().year, 2024);
  EXPECT_EQ(platform::GetTempPath(), ownTempPath);
  platform::PumpPendingMessages();
  EXPECT_EQ(pumps, 0);
  EXPECT_EQ(platform::GetApplicationName(), platform::backend::DefaultApplicationName());
  testsupport::WriteFileText(folder / "a", "x");
  EXPECT_TRUE(platform::DeleteFile(folder / "a"));  // the armed fault is gone
}

}  // namespace
