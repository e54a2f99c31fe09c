#pragma once
// The HWND plumbing shared by the program's dialogs: creation from a dialog
// template of this module, the dialog procedure that dispatches to virtual
// handlers, control access and ending. Run modally by the program; tests
// create the same dialog without a modal loop and drive it with messages.
#include <optional>

#include "platform/win32/windows_api.h"

namespace ui {

class DialogWindow {
 public:
  explicit DialogWindow(int templateId, HWND parent = nullptr);
  virtual ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  // Runs the dialog in its own modal loop; answers the result given to
  // EndDialog, or -1 when the dialog could not be created.
  INT_PTR DoModal();
  // Creates the dialog without a modal loop; false when that failed.
  bool Create();
  // Destroys a dialog made by Create.
  void DestroyWindow();

  HWND GetSafeHwnd() const { return hwnd_; }
  HWND GetDlgItem(int id) const;
  // The result the dialog ended with, once it has ended.
  std::optional<INT_PTR> EndResult() const { return endResult_; }

 protected:
  // Binds the fields to the controls; called by OnInitDialog.
  virtual void DoDataExchange() {}
  // Nonzero: the system gives the focus to the first tab stop.
  virtual BOOL OnInitDialog();
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Every other message. True when handled; result is then the dialog
  // procedure's answer (the message result for the messages that return one
  // directly, DWLP_MSGRESULT for the others).
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

  void EndDialog(INT_PTR result);

 private:
  // As the usual application framework does after WM_INITDIALOG: a
  // top-level dialog that its initialisation neither showed nor moved is
  // centred over its owner, or on the screen when it has none.
  void CentreIfNotPlaced(const RECT& before);
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  int templateId_;
  HWND parent_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
  std::optional<INT_PTR> endResult_;
};

// Registers the common control classes the templates use (list view, progress
// bar); safe to call more than once.
void InitCommonControlClasses();

}  // namespace ui
