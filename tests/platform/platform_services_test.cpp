// Message boxes, the message pump hook, the application name and the
// library service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "support/scoped_pump_hook.h"
#include "platform/win_constants.h"
#include "support/scripted_message_boxes.h"

namespace {

using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdRetry;
using testsupport::ScriptedMessageBoxes;

TEST(ScriptedMessageBoxes, AnswersFromTheScriptThenByDefault) {
  ScriptedMessageBoxes boxes({kIdRetry, kIdRetry});
  EXPECT_EQ(platform::ShowMessageBox("一", "警告", platform::kMbRetryCancel), kIdRetry);
  EXPECT_EQ(platform::ShowMessageBox("二", "警告", platform::kMbRetryCancel), kIdRetry);
  EXPECT_EQ(platform::ShowMessageBox("三", "警告", platform::kMbRetryCancel), kIdCancel);
  EXPECT_EQ(platform::ShowMessageBox("四", "エラー", platform::kMbOk), kIdOk);
  EXPECT_EQ(platform::ShowMessageBox("五", "実行結果", platform::kMbOk | platform::kMbIconInformation), kIdOk);
  boxes.Answer(kIdOk);
  EXPECT_EQ(platform::ShowMessageBox("六", "警告", platform::kMbOkCancel), kIdOk);

  const std::vector<testsupport::MessageBoxCall>& calls = boxes.Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].text, "一");
  EXPECT_EQ(calls[0].caption, "警告");
  EXPECT_EQ(calls[0].type, platform::kMbRetryCancel);
  EXPECT_EQ(calls[3].caption, "エラー");
  EXPECT_EQ(calls[4].type, platform::kMbOk | platform::kMbIconInformation);
  EXPECT_EQ(calls[5].text, "六");
}

TEST(ScriptedMessageBoxes, InstallForTheirLifetimeAndNest) {
  platform::MessageBoxService& backendBoxes = platform::CurrentMessageBoxService();
  {
    ScriptedMessageBoxes outer;
    EXPECT_EQ(&platform::CurrentMessageBoxService(), &outer);
    {
      ScriptedMessageBoxes inner;
      platform::ShowMessageBox("inner", "c", platform::kMbOk);
      EXPECT_EQ(inner.Calls().size(), 1u);
    }
    EXPECT_EQ(&platform::CurrentMessageBoxService(), &outer);
    platform::ShowMessageBox("outer", "c", platform::kMbOk);
    ASSERT_EQ(outer.Calls().size(), 1u);
    EXPECT_EQ(outer.Calls()[0].text, "outer");
  }
  EXPECT_EQ(&platform::CurrentMessageBoxService(), &backendBoxes);
}

TEST(AppMessageBox, CaptionIsTheApplicationName) {
  ScriptedMessageBoxes boxes;
  platform::SetApplicationName("VURIDEDE");
  platform::ShowAppMessageBox("展開できません。", platform::kMbOk | platform::kMbIconExclamation);
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_EQ(boxes.Calls()[0].caption, "VURIDEDE");
  EXPECT_EQ(boxes.Calls()[0].text, "展開できません。");
  EXPECT_EQ(boxes.Calls()[0].type, platform::kMbOk | platform::kMbIconExclamation);
}

TEST(AppMessageBox, DefaultNameIsTheProgramsBaseName) {
#ifdef _WIN32
  EXPECT_EQ(platform::backend::DefaultApplicationName(), "win_tests");
#else
  EXPECT_EQ(platform::backend::DefaultApplicationName(), "core_tests");
#endif
}

TEST(MessagePump, HookSeesEveryPump) {
  int calls = 0;
  {
    testsupport::ScopedPumpHook hook([&calls] { ++calls; });
    platform::PumpPendingMessages();
    platform::PumpPendingMessages();
  }
  platform::PumpPendingMessages();
  EXPECT_EQ(calls, 2);
}

class FakeLibraries : public platform::LibraryService {
 public:
  platform::LibraryHandle Load(const std::string& name) override {
    loaded.push_back(name);
    return this;
  }
  platform::ProcAddress GetProc(platform::LibraryHandle, const std::string& name) override {
    asked.push_back(name);
    return nullptr;
  }
  void Free(platform::LibraryHandle) override { ++freed; }
  std::vector<std::string> loaded, asked;
  int freed = 0;
};

TEST(LibraryService, InstalledDoubleReplacesTheBackend) {
  FakeLibraries fake;
  platform::SetLibraryService(&fake);
  platform::LibraryHandle library = platform::Libraries().Load("ZIZIDUR.DLL");
  EXPECT_EQ(platform::Libraries().GetProc(library, "QMPL_GetQPLVersion"), nullptr);
  platform::Libraries().Free(library);
  platform::SetLibraryService(nullptr);
  EXPECT_EQ(fake.loaded, std::vector<std::string>{"ZIZIDUR.DLL"});
  EXPECT_EQ(fake.asked, std::vector<std::string>{"QMPL_GetQPLVersion"});
  EXPECT_EQ(fake.freed, 1);
  EXPECT_NE(&platform::Libraries(), &fake);
}

TEST(LibraryService, MissingLibraryIsNotLoaded) {
  EXPECT_EQ(platform::Libraries().Load("NoSuchLibrary_PaperHelper.dll"), nullptr);
}

}  // namespace
