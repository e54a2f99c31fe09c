#include "ui/paper_helper_dlg.h"

#include <commctrl.h>

#include "execute/paper_list.h"
#include "package/paper_package.h"
#include "platform/message_box.h"
#include "platform/win_constants.h"
#include "res/resource.h"
#include "ui/about_dlg.h"

namespace ui {
namespace {

constexpr int kProductColumnWidth = 160;
constexpr int kResultColumnWidth = 120;

}  // namespace

CPaperHelperDlg::CPaperHelperDlg(HWND parent) : DialogWindow(IDD_PAPERHELPER_DIALOG, parent) {
  m_brushWhite = ::CreateSolidBrush(RGB(255, 255, 255));
  m_hIcon = ::LoadIconA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
}

CPaperHelperDlg::~CPaperHelperDlg() {
  // A dialog that never ended through its buttons still frees its package.
  ReleasePackage();
  DestroyWindow();
  if (m_brushWhite) ::DeleteObject(m_brushWhite);
}

void CPaperHelperDlg::DoDataExchange() {
  m_btnRestore.Attach(GetDlgItem(IDC_BUTTON_RESTORE));
  m_stcIntro.Attach(GetDlgItem(IDC_STATIC_INTRO));
  m_stcPicture.Attach(GetDlgItem(IDC_STATIC_PICTURE));
  m_progress.Attach(GetDlgItem(IDC_PROGRESS_UPDATE));
  m_btnDelete.Attach(GetDlgItem(IDC_BUTTON_DELETE));
  m_btnCancel.Attach(GetDlgItem(IDCANCEL));
  m_btnExecute.Attach(GetDlgItem(IDOK));
  m_listPapers.Attach(GetDlgItem(IDC_LIST_PAPERS));
}

BOOL CPaperHelperDlg::OnInitDialog() {
  DialogWindow::OnInitDialog();

  // The "about" item goes on the system menu only when the string table has
  // its text, which this program's does not.
  char aboutText[256] = {};
  if (::LoadStringA(::GetModuleHandleA(nullptr), IDS_ABOUTBOX, aboutText, sizeof(aboutText)) > 0) {
    if (HMENU menu = ::GetSystemMenu(GetSafeHwnd(), FALSE)) {
      ::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
      ::AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, aboutText);
    }
  }

  ::SendMessageA(GetSafeHwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  ::SendMessageA(GetSafeHwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  m_stcIntro.AddStyle(SS_CENTERIMAGE);

  m_listPapers.InsertColumn(0, "用紙品番", LVCFMT_LEFT, kProductColumnWidth);
  m_listPapers.InsertColumn(1, "実行結果", LVCFMT_LEFT, kResultColumnWidth);

  if (OpenPackage() == package::PackageResult::kDone) {
    FillPaperList(0);
  } else {
    platform::ShowMessageBox("更新に失敗しました", "初期化", platform::kMbOk);
    ShowButtonStates(execute::DialogState::kUnopenable);
  }
  return TRUE;
}

package::PackageResult CPaperHelperDlg::OpenPackage() {
  if (!m_pPackage) m_pPackage = std::make_unique<package::CPaperPackage>(m_strPackagePath);
  if (m_pPackage->Open(package::CPaperPackage::kModeRead) != package::PackageResult::kDone) {
    m_pPackage.reset();
    return package::PackageResult::kFailed;
  }
  return m_pPackage->ReadContents(m_entries);
}

void CPaperHelperDlg::FillPaperList(int rowToSelect) {
  m_listPapers.DeleteAllItems();
  const std::vector<std::string> rows = execute::RowProductNumbers(m_entries);
  for (size_t row = 0; row < rows.size(); ++row) m_listPapers.InsertItem(static_cast<int>(row), rows[row]);
  SelectListRow(rowToSelect);
}

void CPaperHelperDlg::SelectListRow(int row) {
  const std::optional<int> selected = execute::RowToSelect(row, m_listPapers.GetItemCount());
  if (!selected) {
    ShowButtonStates(execute::DialogState::kReadyEmpty);
    return;
  }
  m_listPapers.SetItemState(*selected, LVIS_SELECTED, LVIS_SELECTED);
  m_listPapers.SetItemState(*selected, LVIS_FOCUSED, LVIS_FOCUSED);
  ShowButtonStates(execute::DialogState::kReady);
  m_listPapers.SetFocus();
}

void CPaperHelperDlg::ShowButtonStates(execute::DialogState state) {
  const execute::ButtonStates buttons = execute::ButtonStatesFor(state);
  if (m_btnExecute.GetWindowText() != buttons.executeText) m_btnExecute.SetWindowText(buttons.executeText);
  m_btnExecute.EnableWindow(buttons.execute);
  m_btnDelete.EnableWindow(buttons.del);
  m_btnRestore.EnableWindow(buttons.restore);
  m_btnCancel.EnableWindow(buttons.cancel);
}

bool CPaperHelperDlg::HasEnded() const { return EndResult().has_value() || !m_pPackage; }

void CPaperHelperDlg::OnDelete() {
  const int row = m_listPapers.GetNextItem(-1, LVNI_FOCUSED);
  if (row < 0) return;
  if (!execute::DeleteRow(m_entries, row)) return;
  m_listPapers.DeleteItem(row);
  SelectListRow(row);
}

void CPaperHelperDlg::OnRestore() {
  execute::RestoreAllRows(m_entries);
  FillPaperList(0);
}

void CPaperHelperDlg::OnCancel() {
  ReleasePackage();
  EndDialog(IDCANCEL);
}

void CPaperHelperDlg::ReleasePackage() {
  m_entries.clear();
  if (m_pPackage) {
    (void)m_pPackage->Close();  // a work file that will not go stays behind; nothing else is at stake
    m_pPackage.reset();
  }
}

HBRUSH CPaperHelperDlg::OnCtlColor(HDC dc, HWND control) {
  if (control != m_stcIntro.Handle()) return nullptr;
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetBkMode(dc, TRANSPARENT);
  return m_brushWhite;
}

bool CPaperHelperDlg::OnPaint() {
  if (!::IsIconic(GetSafeHwnd())) return false;
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(GetSafeHwnd(), &paint);
  ::SendMessageA(GetSafeHwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  RECT client;
  ::GetClientRect(GetSafeHwnd(), &client);
  const int left = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
  const int top = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
  ::DrawIcon(dc, left, top, m_hIcon);
  ::EndPaint(GetSafeHwnd(), &paint);
  return true;
}

void CPaperHelperDlg::OnSysCommand(UINT command, LPARAM, INT_PTR& result, bool& handled) {
  handled = (command & 0xFFF0) == IDM_ABOUTBOX;
  if (!handled) return;
  CAboutDlg about(GetSafeHwnd());
  about.DoModal();
  result = 0;
}

bool CPaperHelperDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  switch (message) {
    case WM_SYSCOMMAND: {
      bool handled = false;
      OnSysCommand(static_cast<UINT>(wParam), lParam, result, handled);
      return handled;
    }
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<INT_PTR>(m_hIcon);
      return true;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return false;
      if (LOWORD(wParam) == IDC_BUTTON_DELETE) {
        OnDelete();
        return true;
      }
      if (LOWORD(wParam) == IDC_BUTTON_RESTORE) {
        OnRestore();
        return true;
      }
      return false;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom == IDC_LIST_PAPERS && (header->code == NM_KILLFOCUS || header->code == NM_SETFOCUS)) {
        result = 0;
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORMSGBOX: {
      HBRUSH brush = OnCtlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (!brush) return false;
      result = reinterpret_cast<INT_PTR>(brush);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace ui
