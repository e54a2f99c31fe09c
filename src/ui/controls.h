#pragma once
// Thin wrappers over the dialog's child windows: each holds the control's
// window handle (bound by the dialog's DoDataExchange) and speaks the ANSI
// messages, so texts stay Shift-JIS byte strings.
#include <string>

#include "platform/win32/windows_api.h"

namespace ui {

class Control {
 public:
  void Attach(HWND window) { hwnd_ = window; }
  HWND Handle() const { return hwnd_; }
  void EnableWindow(bool enable) const;
  bool IsWindowEnabled() const;
  void SetWindowText(const std::string& text) const;
  std::string GetWindowText() const;
  void SetFocus() const;

 protected:
  HWND hwnd_ = nullptr;
};

class Button : public Control {};

class Static : public Control {
 public:
  // Adds window style bits.
  void AddStyle(LONG style) const;
};

class ProgressBar : public Control {
 public:
  void SetRange(int lower, int upper) const;
  void SetPos(int position) const;
  int GetPos() const;
};

class ListView : public Control {
 public:
  int InsertColumn(int column, const std::string& heading, int format, int width) const;
  int InsertItem(int row, const std::string& text) const;
  bool SetItemText(int row, int column, const std::string& text) const;
  std::string GetItemText(int row, int column) const;
  bool DeleteItem(int row) const;
  bool DeleteAllItems() const;
  int GetItemCount() const;
  bool SetItemState(int row, UINT state, UINT mask) const;
  UINT GetItemState(int row, UINT mask) const;
  // The first row after start (-1: from the top) that has the state flags.
  int GetNextItem(int start, UINT flags) const;
};

}  // namespace ui
