#pragma once
// The version dialog, reached from the system menu's "about" item.
#include "res/resource.h"
#include "ui/dialog_window.h"

namespace ui {

class CAboutDlg : public DialogWindow {
 public:
  explicit CAboutDlg(HWND parent = nullptr) : DialogWindow(IDD_ABOUTBOX, parent) {}
};

}  // namespace ui
