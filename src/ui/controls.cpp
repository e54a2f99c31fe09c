/*
 * Thin wrappers that call Win32 functions or send common-control messages to the handle hwnd_.
 * They use the ANSI (A) forms, so texts pass as code page 932 byte strings. Each method makes one
 * call or sends one message, converting the LRESULT to an int, bool or UINT as its callers need.
 * ListView methods fill an LVCOLUMNA or LVITEMA on the stack only for the duration of the send.
 */
#include "ui/controls.h"

#include <commctrl.h>

#include <vector>

namespace ui {

void Control::EnableWindow(bool enable) const { ::EnableWindow(hwnd_, enable ? TRUE : FALSE); }

bool Control::IsWindowEnabled() const { return ::IsWindowEnabled(hwnd_) != FALSE; }

void Control::SetWindowText(const std::string& text) const { ::SetWindowTextA(hwnd_, text.c_str()); }

std::string Control::GetWindowText() const {
  const int length = ::GetWindowTextLengthA(hwnd_);
  // One byte more than the length leaves room for the terminator. A failed or empty read copies 0
  // bytes and gives "".
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  const int copied = ::GetWindowTextA(hwnd_, buffer.data(), length + 1);
  return std::string(buffer.data(), copied > 0 ? static_cast<size_t>(copied) : 0);
}

void Control::SetFocus() const { ::SetFocus(hwnd_); }

void Static::AddStyle(LONG style) const {
  // The new style is ORed into the current one, so existing styles stay; nothing here removes a
  // style.
  const LONG current = ::GetWindowLongA(hwnd_, GWL_STYLE);
  ::SetWindowLongA(hwnd_, GWL_STYLE, current | style);
}

void ProgressBar::SetRange(int lower, int upper) const {
  ::SendMessageA(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(lower), static_cast<LPARAM>(upper));
}

void ProgressBar::SetPos(int position) const { ::SendMessageA(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0); }

int ProgressBar::GetPos() const { return static_cast<int>(::SendMessageA(hwnd_, PBM_GETPOS, 0, 0)); }

int ListView::InsertColumn(int column, const std::string& heading, int format, int width) const {
  LVCOLUMNA col{};
  // LVCF_SUBITEM together with iSubItem = column ties the new column to subitem index column.
  col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  col.fmt = format;
  col.cx = width;
  col.pszText = const_cast<char*>(heading.c_str());
  col.iSubItem = column;
  return static_cast<int>(
      ::SendMessageA(hwnd_, LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
}

int ListView::InsertItem(int row, const std::string& text) const {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.pszText = const_cast<char*>(text.c_str());
  // The control returns the new item's index, which can differ from row, or -1 on failure.
  return static_cast<int>(::SendMessageA(hwnd_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

bool ListView::SetItemText(int row, int column, const std::string& text) const {
  LVITEMA item{};
  // LVM_SETITEMTEXT reads only iSubItem and pszText, and the row goes in wParam, so no mask is
  // set.
  item.iSubItem = column;
  item.pszText = const_cast<char*>(text.c_str());
  return ::SendMessageA(hwnd_, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) != 0;
}

std::string ListView::GetItemText(int row, int column) const {
  std::vector<char> buffer(512, '\0');
  LVITEMA item{};
  item.iSubItem = column;
  item.pszText = buffer.data();
  // Text longer than 511 bytes comes back cut. The message returns the number of characters
  // copied, which sizes the result.
  item.cchTextMax = static_cast<int>(buffer.size());
  const LRESULT length =
      ::SendMessageA(hwnd_, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  return std::string(buffer.data(), length > 0 ? static_cast<size_t>(length) : 0);
}

bool ListView::DeleteItem(int row) const {
  return ::SendMessageA(hwnd_, LVM_DELETEITEM, static_cast<WPARAM>(row), 0) != 0;
}

bool ListView::DeleteAllItems() const { return ::SendMessageA(hwnd_, LVM_DELETEALLITEMS, 0, 0) != 0; }

int ListView::GetItemCount() const { return static_cast<int>(::SendMessageA(hwnd_, LVM_GETITEMCOUNT, 0, 0)); }

bool ListView::SetItemState(int row, UINT state, UINT mask) const {
  LVITEMA item{};
  item.stateMask = mask;
  item.state = state;
  return ::SendMessageA(hwnd_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)) != 0;
}

UINT ListView::GetItemState(int row, UINT mask) const {
  // The mask goes in lParam, so only the asked-for state bits come back.
  return static_cast<UINT>(::SendMessageA(hwnd_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), static_cast<LPARAM>(mask)));
}

int ListView::GetNextItem(int start, UINT flags) const {
  // A start of -1 searches from the first item. The control returns -1 when no item matches the
  // flags.
  return static_cast<int>(::SendMessageA(hwnd_, LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(flags, 0)));
}

}  // namespace ui
