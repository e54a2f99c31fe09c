#pragma once
// The main dialog: opens the package named on the command line, lists its
// papers, lets the user take papers off the list or put them all back, and
// runs the update with a progress bar and a result per paper.
#include <memory>
#include <string>

#include "execute/dialog_state.h"
#include "execute/execute_sequence.h"
#include "package/package_result.h"
#include "package/paper_list_entry.h"
#include "ui/controls.h"
#include "ui/dialog_window.h"

namespace package {
class CPaperPackage;
}

namespace ui {

class CPaperHelperDlg : public DialogWindow {
 public:
  explicit CPaperHelperDlg(HWND parent = nullptr);
  ~CPaperHelperDlg() override;

  std::string m_strPackagePath;
  std::string m_strPaperFolder;

 protected:
  void DoDataExchange() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  package::PackageResult OpenPackage();
  void FillPaperList(int rowToSelect);
  void SelectListRow(int row);
  void ReleasePackage();
  // Sets the execute button's text and enables the four buttons as the
  // state's row of the button-state table says.
  void ShowButtonStates(execute::DialogState state);
  // The dialog was ended, or its package released, while a message box of
  // ours was up.
  bool HasEnded() const;
  void OnDelete();
  void OnRestore();
  void OnSysCommand(UINT command, LPARAM lParam, INT_PTR& result, bool& handled);
  bool OnPaint();
  HBRUSH OnCtlColor(HDC dc, HWND control);

  // The execute command.
  update::UpdateResult RunUpdate();
  void SetRowResult(int row, execute::PaperResult result);

  Button m_btnRestore;
  Static m_stcIntro;
  Static m_stcPicture;
  ProgressBar m_progress;
  Button m_btnDelete;
  Button m_btnCancel;
  Button m_btnExecute;
  ListView m_listPapers;

  package::PaperList m_entries;
  std::unique_ptr<package::CPaperPackage> m_pPackage;
  HBRUSH m_brushWhite = nullptr;
  HICON m_hIcon = nullptr;
};

}  // namespace ui
