#include "ui/dialog_window.h"

#include <commctrl.h>

#include "execute/memory_boundary.h"

namespace ui {
namespace {

// Messages whose answer the dialog procedure returns itself instead of
// through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

// Where a top-level dialog of the given size is centred: over its owner when
// that is shown and not minimised, else on the work area of the primary
// monitor; kept inside the work area either way.
POINT CentredTopLeft(HWND window) {
  RECT dialog;
  ::GetWindowRect(window, &dialog);
  const LONG width = dialog.right - dialog.left;
  const LONG height = dialog.bottom - dialog.top;

  HWND owner = ::GetWindow(window, GW_OWNER);
  if (owner && (!::IsWindowVisible(owner) || ::IsIconic(owner))) owner = nullptr;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoA(::MonitorFromWindow(owner ? owner : window, owner ? MONITOR_DEFAULTTONEAREST
                                                                       : MONITOR_DEFAULTTOPRIMARY),
                    &monitor);
  const RECT area = monitor.rcWork;
  RECT centre = area;
  if (owner) ::GetWindowRect(owner, &centre);

  POINT topLeft{(centre.left + centre.right) / 2 - width / 2, (centre.top + centre.bottom) / 2 - height / 2};
  if (topLeft.x + width > area.right) topLeft.x = area.right - width;
  if (topLeft.x < area.left) topLeft.x = area.left;
  if (topLeft.y + height > area.bottom) topLeft.y = area.bottom - height;
  if (topLeft.y < area.top) topLeft.y = area.top;
  return topLeft;
}

}  // namespace

void InitCommonControlClasses() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof(classes);
  classes.dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  ::InitCommonControlsEx(&classes);
}

DialogWindow::DialogWindow(int templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

DialogWindow::~DialogWindow() {
  if (hwnd_ && !modal_) DestroyWindow();
}

INT_PTR DialogWindow::DoModal() {
  InitCommonControlClasses();
  modal_ = true;
  endResult_.reset();
  const INT_PTR result = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), parent_,
                                           &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  hwnd_ = nullptr;
  modal_ = false;
  return result;
}

bool DialogWindow::Create() {
  InitCommonControlClasses();
  modal_ = false;
  endResult_.reset();
  ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), parent_,
                       &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
  return hwnd_ != nullptr;
}

void DialogWindow::DestroyWindow() {
  if (!hwnd_) return;
  HWND window = hwnd_;
  ::DestroyWindow(window);
  hwnd_ = nullptr;
}

HWND DialogWindow::GetDlgItem(int id) const { return ::GetDlgItem(hwnd_, id); }

BOOL DialogWindow::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

bool DialogWindow::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

void DialogWindow::EndDialog(INT_PTR result) {
  endResult_ = result;
  if (modal_) {
    ::EndDialog(hwnd_, result);
  } else {
    ::ShowWindow(hwnd_, SW_HIDE);
  }
}

INT_PTR CALLBACK DialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<DialogWindow*>(lParam);
    ::SetWindowLongPtrA(window, DWLP_USER, lParam);
    dialog->hwnd_ = window;
  }
  auto* dialog = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrA(window, DWLP_USER));
  if (!dialog) return FALSE;
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(window, DWLP_USER, 0);
    dialog->hwnd_ = nullptr;
    return FALSE;
  }
  // Windows' own frames lie between here and the program's entry, and an
  // exception must not cross them: the program's last memory boundary
  // stands here too, and ends the program as its entry would.
  INT_PTR answer = FALSE;
  if (!execute::RunWithinMemoryBoundary([&] { answer = dialog->Dispatch(message, wParam, lParam); }))
    ::ExitProcess(execute::kOutOfMemoryExitCode);
  return answer;
}

void DialogWindow::CentreIfNotPlaced(const RECT& before) {
  const LONG style = ::GetWindowLongA(hwnd_, GWL_STYLE);
  if (style & (WS_VISIBLE | WS_CHILD | DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) return;
  RECT now;
  ::GetWindowRect(hwnd_, &now);
  if (now.left != before.left || now.top != before.top) return;
  // A modeless dialog with a working owner stays where the system put it.
  HWND owner = ::GetWindow(hwnd_, GW_OWNER);
  if (!modal_ && owner && ::IsWindowEnabled(owner)) return;
  const POINT topLeft = CentredTopLeft(hwnd_);
  ::SetWindowPos(hwnd_, nullptr, topLeft.x, topLeft.y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR DialogWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    RECT before;
    ::GetWindowRect(hwnd_, &before);
    const BOOL result = OnInitDialog();
    CentreIfNotPlaced(before);
    return result;
  }

  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    // The Enter and Esc keys and the window's close request arrive here as
    // presses of these buttons; a disabled button is not pressed that way
    // either.
    HWND button = GetDlgItem(LOWORD(wParam));
    if (button && !::IsWindowEnabled(button)) return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
      OnCancel();
      return TRUE;
    }
  }

  INT_PTR result = 0;
  if (!OnMessage(message, wParam, lParam, result)) return FALSE;
  if (ReturnsResultDirectly(message)) return result;
  ::SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace ui
