// The execute command in the main dialog: a run with its row results and
// closing message, its messages pumped while members expand, the host
// started before the press, a paper folder without an index, and the one way
// out after a run.
#include "dialog_fixture.h"

#include <functional>
#include <utility>

#include "platform/file.h"
#include "platform/message_pump.h"
#include "platform/win_constants.h"
#include "support/scoped_pump_hook.h"

namespace dialogtest {
namespace {

using samples::MakeSamplePaper;

using Rows_ = std::vector<Row>;

std::vector<uint8_t> MixedPackage() {
  samples::SamplePackageItem added = PackageItem(MakeSamplePaper("A-NEW", 1, 0));
  added.paper.attachments = {{"a-new.emf", ""}};
  added.attachedFiles = {{"a-new.emf", {'E', 'M', 'F'}}};
  return samples::BuildSamplePackage({
      PackageItem(MakeSamplePaper("A-DROP", 1, 0)),           // taken off the list before the run
      added,                                                  // 2: added
      PackageItem(MakeSamplePaper("A-SAME", 1, 5)),           // 1: the installed one is newer
      PackageItem(MakeSamplePaper("K-1", 1, 0, "コクヨ", 7)),  // 2: into a new maker file
      PackageItem(MakeSamplePaper("X-1", 1, 0, "不明", 99)),   // 0: no maker file for its maker
  });
}

TEST_F(DialogTest, ARunWritesEachRowsResultAndEndsWithFinish) {
  OpenDialog(MixedPackage());
  FocusRow(0);
  Click(IDC_BUTTON_DELETE);

  Click(IDOK);

  EXPECT_EQ(Rows(), (Rows_{{"A-NEW", "更新しました"},
                           {"A-SAME", ""},
                           {"K-1", "更新しました"},
                           {"X-1", "エラーが発生しました"}}));
  EXPECT_EQ(ProgressPosition(), 100);
  EXPECT_EQ(Text(IDOK), "終了");
  EXPECT_EQ(ButtonStates(), (Buttons{true, false, false, false}));
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "正常に終了しました");
  EXPECT_EQ(boxes_.Calls()[0].caption, "実行結果");
  EXPECT_EQ(boxes_.Calls()[0].type, platform::kMbOk);

  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<samples::InstalledPaper>{{"A-NEW", "1.0"}, {"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLKO.QPL"),
            (std::vector<samples::InstalledPaper>{{"K-1", "1.0"}}));
  EXPECT_EQ(testsupport::ReadFileBytes(paperFolder_ + "\\emf\\a-new.emf"), (testsupport::Bytes{'E', 'M', 'F'}));
  EXPECT_FALSE(dialog_->EndResult().has_value()) << "the press that runs never also closes";

  // After the run only "終了" leads out; the close request goes to the
  // disabled "キャンセル" and does nothing.
  ::SendMessageA(dialog_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  Click(IDC_BUTTON_RESTORE);
  EXPECT_FALSE(dialog_->EndResult().has_value());
  EXPECT_EQ(Rows().size(), 4u) << "the list is not refilled";

  Click(IDOK);
  EXPECT_EQ(dialog_->EndResult(), IDOK);
  EXPECT_EQ(testsupport::ListFolder(temp_), std::vector<std::string>{}) << "the work folder is gone";
  EXPECT_EQ(boxes_.Calls().size(), 1u);
}

TEST_F(DialogTest, TheHostStartedBeforeThePressSendsTheDialogBackToReady) {
  OpenDialog(MixedPackage());
  const std::string host = hostFolder_ + "\\Stikora.exe";
  testsupport::WriteFileText(host, "host");
  platform::File running;  // a running program cannot be opened exclusively
  ASSERT_TRUE(running.Open(host, platform::OpenMode::kRead, platform::ShareMode::kExclusive));
  boxes_.Answer(platform::kIdCancel);

  Click(IDOK);
  ASSERT_TRUE(running.Close());

  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].caption, "警告");
  EXPECT_EQ(boxes_.Calls()[0].type, platform::kMbRetryCancel);
  EXPECT_EQ(Text(IDOK), "実行(&E)");
  EXPECT_EQ(ButtonStates(), (Buttons{true, true, true, true}));
  EXPECT_EQ(ProgressPosition(), 0);
  for (const Row& row : Rows()) EXPECT_EQ(row.result, "");
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<samples::InstalledPaper>{{"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
  EXPECT_EQ(testsupport::ListFolder(temp_), std::vector<std::string>{}) << "nothing was extracted";

  // With the host gone the next press runs.
  Click(IDOK);
  EXPECT_EQ(Text(IDOK), "終了");
  EXPECT_EQ(boxes_.Calls().back().text, "正常に終了しました");
}

TEST_F(DialogTest, WithoutAnIndexNoRowGetsAResultAndTheRunFails) {
  (void)platform::DeleteFile(paperFolder_ + "\\QMPLHEAD.QPL");
  OpenDialog(MixedPackage());

  Click(IDOK);

  for (const Row& row : Rows()) EXPECT_EQ(row.result, "") << row.product;
  EXPECT_EQ(ProgressPosition(), 10) << "the bar stays where the extraction left it";
  EXPECT_EQ(Text(IDOK), "終了");
  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "更新に失敗しました");
  EXPECT_EQ(boxes_.Calls()[0].caption, "実行結果");
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<samples::InstalledPaper>{{"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
}

// The bar as it stands when each message box shows; the final box comes
// after the bar reached 100, the host warning before the bar moved.
class BarWatchingBoxes : public platform::MessageBoxService {
 public:
  explicit BarWatchingBoxes(HWND bar) : bar_(bar) { platform::SetMessageBoxService(this); }
  ~BarWatchingBoxes() override { platform::SetMessageBoxService(nullptr); }
  int Show(const std::string&, const std::string&, unsigned) override {
    positions.push_back(static_cast<int>(::SendMessageA(bar_, PBM_GETPOS, 0, 0)));
    return platform::kIdOk;
  }
  std::vector<int> positions;

 private:
  HWND bar_;
};

TEST_F(DialogTest, TheBarIsFullWhenTheClosingMessageShows) {
  OpenDialog(MixedPackage());
  BarWatchingBoxes boxes(Control(IDC_PROGRESS_UPDATE));
  Click(IDOK);
  EXPECT_EQ(boxes.positions, std::vector<int>{100});
}

// The dialog keeps answering while members expand: it pumps its messages
// after every block, all while the bar stands at 1 (extraction ends at 10).
TEST_F(DialogTest, PumpsItsMessagesWhileMembersExpand) {
  OpenDialog(MixedPackage());
  std::vector<int> barWhilePumping;
  {
    testsupport::ScopedPumpHook hook([&] { barWhilePumping.push_back(ProgressPosition()); });
    Click(IDOK);
  }
  // Six members, each of at least one block.
  EXPECT_GE(barWhilePumping.size(), 6u);
  EXPECT_EQ(barWhilePumping, std::vector<int>(barWhilePumping.size(), 1));
  EXPECT_EQ(ProgressPosition(), 100);
}

// A message box that runs an action of the test while it is "up", then
// answers; every box is recorded.
class BoxesWithAction : public platform::MessageBoxService {
 public:
  BoxesWithAction(std::function<void()> action, int answer) : action_(std::move(action)), answer_(answer) {
    platform::SetMessageBoxService(this);
  }
  ~BoxesWithAction() override { platform::SetMessageBoxService(nullptr); }
  int Show(const std::string& text, const std::string& caption, unsigned) override {
    calls.push_back(caption + ": " + text);
    if (action_) std::exchange(action_, nullptr)();
    return answer_;
  }
  std::vector<std::string> calls;

 private:
  std::function<void()> action_;
  int answer_;
};

// The library-in-use box has no owner, so the dialog's own "キャンセル"
// still works while it is up. Cancelled there, a Retry answered afterwards
// must not start the run nor report a failure.
TEST_F(DialogTest, CancelWhileTheInUseBoxIsUpEndsTheDialogAndNothingRuns) {
  OpenDialog(MixedPackage());
  const std::string library = root_ / "Zizidur.dll";
  testsupport::WriteFileText(library, "MZ");
  platform::File loaded;  // a loaded library cannot be opened exclusively
  ASSERT_TRUE(loaded.Open(library, platform::OpenMode::kRead, platform::ShareMode::kExclusive));
  BoxesWithAction boxes(
      [&] {
        Click(IDCANCEL);
        ASSERT_TRUE(loaded.Close());
      },
      platform::kIdRetry);

  Click(IDOK);

  EXPECT_EQ(dialog_->EndResult(), IDCANCEL);
  ASSERT_EQ(boxes.calls.size(), 1u) << "no closing message after the user cancelled";
  EXPECT_EQ(boxes.calls[0].rfind("警告: ", 0), 0u) << boxes.calls[0];
  EXPECT_EQ(ProgressPosition(), 0);
  EXPECT_EQ(testsupport::ListFolder(temp_), std::vector<std::string>{}) << "nothing was extracted";
  EXPECT_EQ(samples::ReadInstalledPapers(paperFolder_ + "\\QMPLA1.QPL"),
            (std::vector<samples::InstalledPaper>{{"A-OLD", "1.0"}, {"A-SAME", "2.0"}}));
}

// The execute button's text as it changes, with the bar's position at that
// moment: the bar shows 1 before the button says "実行中...".
class ButtonTextWatch {
 public:
  ButtonTextWatch(HWND button, HWND bar) : button_(button) {
    watch_ = this;
    bar_ = bar;
    previous_ = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ButtonTextWatch::Proc)));
  }
  ~ButtonTextWatch() {
    ::SetWindowLongPtrA(button_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    watch_ = nullptr;
  }
  std::vector<std::string> seen;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT) {
      const int position = static_cast<int>(::SendMessageA(watch_->bar_, PBM_GETPOS, 0, 0));
      watch_->seen.push_back(std::string(reinterpret_cast<const char*>(lParam)) + " at " + std::to_string(position));
    }
    return ::CallWindowProcA(watch_->previous_, window, message, wParam, lParam);
  }
  static inline ButtonTextWatch* watch_ = nullptr;
  HWND button_;
  HWND bar_ = nullptr;
  WNDPROC previous_ = nullptr;
};

TEST_F(DialogTest, TheBarShowsOneBeforeTheButtonSaysRunning) {
  OpenDialog(MixedPackage());
  ButtonTextWatch watch(Control(IDOK), Control(IDC_PROGRESS_UPDATE));
  Click(IDOK);
  EXPECT_EQ(watch.seen, (std::vector<std::string>{"実行中... at 1", "終了 at 100"}));
}

}  // namespace
}  // namespace dialogtest
