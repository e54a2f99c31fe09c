// The main dialog's execute command: the checks, the update run with its
// progress bar and row results (the window messages pumped while members
// expand), the final message, and "終了".
#include <functional>

#include "env/preflight.h"
#include "execute/dialog_state.h"
#include "execute/execute_sequence.h"
#include "execute/paper_list.h"
#include "package/paper_package.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/win_constants.h"
#include "ui/paper_helper_dlg.h"

namespace ui {
namespace {

// Shows the run on the dialog: the bar, the running state, the result
// column and the wait cursor while the updater runs.
class DialogRunObserver : public execute::ExecuteObserver {
 public:
  DialogRunObserver(const ProgressBar& progress, std::function<void()> showRunning,
                    std::function<void(int, execute::PaperResult)> setRowResult)
      : progress_(progress), showRunning_(std::move(showRunning)), setRowResult_(std::move(setRowResult)) {}

  void ProgressChanged(int position) override { progress_.SetPos(position); }
  void RunStarted() override { showRunning_(); }
  void RowResult(int row, execute::PaperResult result) override { setRowResult_(row, result); }
  void UpdateStarting() override { previousCursor_ = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
  void UpdateEnded() override { ::SetCursor(previousCursor_); }
  // The dialog keeps answering while a member expands.
  void MemberExpanding(uint64_t) override { platform::PumpPendingMessages(); }

 private:
  const ProgressBar& progress_;
  std::function<void()> showRunning_;
  std::function<void(int, execute::PaperResult)> setRowResult_;
  HCURSOR previousCursor_ = nullptr;
};

}  // namespace

void CPaperHelperDlg::OnOK() {
  const std::string pressedText = m_btnExecute.GetWindowText();
  switch (execute::ActionForExecuteText(pressedText)) {
    case execute::ExecuteAction::kRun: {
      m_btnExecute.EnableWindow(false);
      const bool checksPassed = env::CheckHostNotRunning().GoOn() && env::CheckPaperDllNotInUse().GoOn();
      // The check's box has no owner, so "キャンセル" stayed usable while it
      // was up: the user may have closed the dialog meanwhile.
      if (HasEnded()) return;
      if (!checksPassed) {
        ShowButtonStates(execute::DialogState::kReady);
        return;
      }
      m_progress.SetRange(0, 100);
      const update::UpdateResult result = RunUpdate();

      m_btnExecute.SetWindowText(execute::ButtonStatesFor(execute::DialogState::kDone).executeText);
      platform::ShowMessageBox(execute::FinalMessageText(result), "実行結果", platform::kMbOk);
      if (HasEnded()) return;
      ShowButtonStates(execute::DialogState::kDone);
      return;
    }
    case execute::ExecuteAction::kClose:
      ReleasePackage();
      EndDialog(IDOK);
      return;
    case execute::ExecuteAction::kNothing:
      return;
  }
}

update::UpdateResult CPaperHelperDlg::RunUpdate() {
  DialogRunObserver observer(
      m_progress, [this] { ShowButtonStates(execute::DialogState::kRunning); },
      [this](int row, execute::PaperResult result) { SetRowResult(row, result); });
  if (!m_pPackage) return update::UpdateResult::kFailed;
  return execute::RunExecuteSequence(*m_pPackage, m_entries, m_strPaperFolder, observer);
}

void CPaperHelperDlg::SetRowResult(int row, execute::PaperResult result) {
  if (const std::optional<std::string> text = execute::RowResultText(result)) {
    m_listPapers.SetItemText(row, 1, *text);
  }
}

}  // namespace ui
