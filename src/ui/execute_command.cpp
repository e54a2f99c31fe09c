// The main dialog's execute command: the checks, the update run with its
// progress bar and row results, the final message, and "終了".
#include <functional>

#include "env/preflight.h"
#include "execute/dialog_state.h"
#include "execute/execute_sequence.h"
#include "execute/paper_list.h"
#include "package/paper_package.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "ui/paper_helper_dlg.h"

namespace ui {
namespace {

// Shows the run on the dialog: the bar, the result column and the wait
// cursor while the updater runs.
class DialogRunObserver : public execute::ExecuteObserver {
 public:
  DialogRunObserver(const ProgressBar& progress, std::function<void(int, int)> setRowResult)
      : progress_(progress), setRowResult_(std::move(setRowResult)) {}

  void ProgressChanged(int position) override { progress_.SetPos(position); }
  void RowResult(int row, int result) override { setRowResult_(row, result); }
  void UpdateStarting() override { previousCursor_ = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT)); }
  void UpdateEnded() override { ::SetCursor(previousCursor_); }

 private:
  const ProgressBar& progress_;
  std::function<void(int, int)> setRowResult_;
  HCURSOR previousCursor_ = nullptr;
};

}  // namespace

void CPaperHelperDlg::OnOK() {
  const std::string pressedText = m_btnExecute.GetWindowText();
  switch (execute::ActionForExecuteText(pressedText)) {
    case execute::ExecuteAction::kRun: {
      m_btnExecute.EnableWindow(false);
      if (!env::CheckHostNotRunning() || !env::CheckPaperDllNotInUse()) {
        m_btnExecute.EnableWindow(true);
        return;
      }
      m_progress.SetRange(0, 100);
      const execute::ButtonStates running = execute::ButtonStatesFor(execute::DialogState::kRunning);
      m_btnExecute.SetWindowText(running.executeText);
      m_btnCancel.EnableWindow(running.cancel);
      m_btnDelete.EnableWindow(running.del);
      m_btnRestore.EnableWindow(running.restore);

      const int result = RunUpdate();

      const execute::ButtonStates done = execute::ButtonStatesFor(execute::DialogState::kDone);
      m_btnExecute.SetWindowText(done.executeText);
      platform::ShowMessageBox(execute::FinalMessageText(result), "実行結果", platform::kMbOk);
      m_btnExecute.EnableWindow(done.execute);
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

int CPaperHelperDlg::RunUpdate() {
  DialogRunObserver observer(m_progress, [this](int row, int result) { SetRowResult(row, result); });
  if (!m_pPackage) return 0;
  return execute::RunExecuteSequence(*m_pPackage, m_entries, m_strPaperFolder, observer);
}

void CPaperHelperDlg::SetRowResult(int row, int result) {
  if (const std::optional<std::string> text = execute::RowResultText(result)) {
    m_listPapers.SetItemText(row, 1, *text);
  }
}

}  // namespace ui
