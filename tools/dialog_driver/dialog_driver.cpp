// dialog_driver: drives a running VURIDEDE.EXE from another process, as a
// user would, for the end-to-end test and the demo. Each argument is one
// step, run in order; every wait gives up after a minute (exit code 1).
//
//   wait-dialog        the main dialog is up, with its papers listed
//   rows               prints each row: product number, tab, result
//   buttons            prints the execute button's text and which buttons work
//   click-execute      presses the execute button once it is enabled
//   click-cancel       presses "キャンセル" once it is enabled
//   close              sends the main dialog a close request (WM_CLOSE) and
//                      gives it half a second
//   position           prints whether the main dialog is centred on the screen
//   await-box KEY      waits for the message box of that caption (result:
//                      "実行結果", init: "初期化", warn: "警告", error: "エラー",
//                      app: "VURIDEDE", the program's own name) and prints
//                      "caption: text"
//   dismiss-box KEY    waits for that box and presses its button
//   answer-box KEY BUTTON  the same, pressing "ok", "retry" or "cancel"
//   wait-closed        the main dialog is gone
//
// Message boxes are looked for in every process: the start-up checks show
// theirs before the main dialog exists. Clicks are posted (BM_CLICK): a sent
// click would wait for the button's whole press, which takes long without a
// window manager. Output is UTF-8. The list view is read with this program's
// own structure layout, so the driver must have the program's bitness (both
// are built in the same tree); it refuses a program of the other bitness.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kDialogClass[] = L"#32770";
constexpr wchar_t kMainCaption[] = L"QM用紙情報追加ツール";
constexpr int kListId = 1000;
constexpr int kDeleteId = 1001;
constexpr int kRestoreId = 1002;
constexpr int kMessageTextId = 0xFFFF;
constexpr DWORD kWaitLimitMs = 60000;
constexpr DWORD kPollMs = 100;

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

void PrintLine(const std::wstring& text) {
  const std::string line = ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

std::wstring WindowText(HWND window) {
  wchar_t buffer[1024] = {};
  // WM_GETTEXT is marshalled between processes for every window.
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000, nullptr);
  return buffer;
}

// Polls until found() answers a window, or the limit passes.
template <typename Find>
HWND WaitFor(const wchar_t* what, Find found) {
  for (DWORD waited = 0; waited < kWaitLimitMs; waited += kPollMs) {
    if (HWND window = found()) return window;
    Sleep(kPollMs);
  }
  std::fwprintf(stderr, L"dialog_driver: gave up waiting for %ls\n", what);
  std::exit(1);
}

HWND MainDialog() { return FindWindowW(kDialogClass, kMainCaption); }

HWND WaitForMainDialog() {
  return WaitFor(L"the main dialog", [] {
    HWND dialog = MainDialog();
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
  });
}

const wchar_t* BoxCaption(const std::string& key) {
  if (key == "result") return L"実行結果";
  if (key == "init") return L"初期化";
  if (key == "warn") return L"警告";
  if (key == "error") return L"エラー";
  if (key == "app") return L"VURIDEDE";
  std::fprintf(stderr, "dialog_driver: unknown message box %s\n", key.c_str());
  std::exit(2);
}

struct BoxSearch {
  const wchar_t* caption;
  HWND found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  if (std::wstring(className) == kDialogClass && IsWindowVisible(window) && WindowText(window) == search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForBox(const std::string& key) {
  return WaitFor(BoxCaption(key), [&] {
    BoxSearch search{BoxCaption(key), nullptr};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
  });
}

int BoxButton(const std::string& name) {
  if (name == "ok") return IDOK;
  if (name == "retry") return IDRETRY;
  if (name == "cancel") return IDCANCEL;
  std::fprintf(stderr, "dialog_driver: unknown button %s\n", name.c_str());
  std::exit(2);
}

void PressBoxButton(HWND box, int id) {
  HWND button = GetDlgItem(box, id);
  if (!button) {
    std::fprintf(stderr, "dialog_driver: the message box has no button %d\n", id);
    std::exit(1);
  }
  PostMessageW(button, BM_CLICK, 0, 0);
  WaitFor(L"the message box to close", [&] { return IsWindow(box) ? nullptr : box; });
}

// True when the process runs under WOW64 (a 32-bit program on 64-bit Windows).
bool IsWow64(HANDLE process) {
  BOOL wow64 = FALSE;
  return IsWow64Process(process, &wow64) && wow64;
}

void PrintPosition(HWND dialog) {
  RECT window;
  GetWindowRect(dialog, &window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  const long dx = (window.left + window.right) / 2 - (area.left + area.right) / 2;
  const long dy = (window.top + window.bottom) / 2 - (area.top + area.bottom) / 2;
  if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
    PrintLine(L"the dialog is centred on the screen");
  } else {
    PrintLine(L"the dialog is " + std::to_wstring(dx) + L"," + std::to_wstring(dy) + L" off the screen's centre");
  }
}

void ClickWhenEnabled(HWND dialog, int id, const wchar_t* what) {
  HWND button = WaitFor(what, [&] {
    HWND control = GetDlgItem(dialog, id);
    return control && IsWindowEnabled(control) ? control : nullptr;
  });
  PostMessageW(button, BM_CLICK, 0, 0);
}

// The list view's rows, read through memory in the program's own process.
void PrintRows(HWND dialog) {
  HWND list = GetDlgItem(dialog, kListId);
  DWORD processId = 0;
  GetWindowThreadProcessId(list, &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE |
                                   PROCESS_QUERY_LIMITED_INFORMATION,
                               FALSE, processId);
  if (!process) {
    std::fprintf(stderr, "dialog_driver: cannot open the program's process\n");
    std::exit(1);
  }
  if (IsWow64(process) != IsWow64(GetCurrentProcess())) {
    std::fprintf(stderr, "dialog_driver: the program's bitness differs from the driver's; use the driver built with it\n");
    std::exit(1);
  }
  constexpr int kChars = 256;
  const SIZE_T size = sizeof(LVITEMW) + kChars * sizeof(wchar_t);
  auto* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
  auto* remoteText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));

  auto cell = [&](int row, int column) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = remoteText;
    item.cchTextMax = kChars;
    WriteProcessMemory(process, remote, &item, sizeof(item), nullptr);
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(remote));
    wchar_t text[kChars] = {};
    ReadProcessMemory(process, remoteText, text, sizeof(text) - sizeof(wchar_t), nullptr);
    return std::wstring(text);
  };

  const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
  for (int row = 0; row < rows; ++row) PrintLine(cell(row, 0) + L"\t" + cell(row, 1));
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
}

void PrintButtons(HWND dialog) {
  auto state = [&](int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) ? L"on" : L"off"; };
  PrintLine(L"execute \"" + WindowText(GetDlgItem(dialog, IDOK)) + L"\" " + state(IDOK) + L", delete " +
            state(kDeleteId) + L", restore " + state(kRestoreId) + L", cancel " + state(IDCANCEL));
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string step = argv[i];
    const std::string key = i + 1 < argc ? argv[i + 1] : "";
    if (step == "wait-dialog") {
      HWND dialog = WaitForMainDialog();
      WaitFor(L"the paper list", [&] {
        return SendMessageW(GetDlgItem(dialog, kListId), LVM_GETITEMCOUNT, 0, 0) > 0 ? dialog : nullptr;
      });
    } else if (step == "rows") {
      PrintRows(WaitForMainDialog());
    } else if (step == "buttons") {
      PrintButtons(WaitForMainDialog());
    } else if (step == "click-execute") {
      ClickWhenEnabled(WaitForMainDialog(), IDOK, L"the execute button");
    } else if (step == "click-cancel") {
      ClickWhenEnabled(WaitForMainDialog(), IDCANCEL, L"the cancel button");
    } else if (step == "close") {
      // The dialog turns the request into a posted "キャンセル" press; the
      // pause lets that press arrive before the next step looks.
      SendMessageTimeoutW(WaitForMainDialog(), WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
      Sleep(500);
    } else if (step == "position") {
      PrintPosition(WaitForMainDialog());
    } else if (step == "await-box" || step == "dismiss-box") {
      HWND box = WaitForBox(key);
      if (step == "await-box") {
        PrintLine(WindowText(box) + L": " + WindowText(GetDlgItem(box, kMessageTextId)));
      } else {
        PressBoxButton(box, GetDlgItem(box, IDOK) ? IDOK : IDCANCEL);
      }
      ++i;
    } else if (step == "answer-box") {
      const std::string button = i + 2 < argc ? argv[i + 2] : "";
      PressBoxButton(WaitForBox(key), BoxButton(button));
      i += 2;
    } else if (step == "wait-closed") {
      WaitFor(L"the main dialog to close", [] { return MainDialog() ? nullptr : GetDesktopWindow(); });
    } else {
      std::fprintf(stderr, "dialog_driver: unknown step %s\n", step.c_str());
      return 2;
    }
  }
  return 0;
}
