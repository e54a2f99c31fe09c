// dialog_driver: drives a running VURIDEDE.EXE from another process, as a
// user would, for the end-to-end test and the demo. Each argument is one
// step, run in order; every wait gives up after a minute (exit code 1).
//
//   wait-dialog        the main dialog is up, with its papers listed
//   rows               prints each row: product number, tab, result
//   buttons            prints the execute button's text and which buttons work
//   click-execute      presses the execute button once it is enabled
//   click-cancel       presses "キャンセル" once it is enabled
//   await-box KEY      waits for the message box of that caption (result:
//                      "実行結果", init: "初期化", warn: "警告", error: "エラー")
//                      and prints "caption: text"
//   dismiss-box KEY    waits for that box and presses its button
//   wait-closed        the main dialog is gone
//
// Clicks are posted (BM_CLICK): a sent click would wait for the button's
// whole press, which takes long without a window manager. Output is UTF-8.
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
  std::fprintf(stderr, "dialog_driver: unknown message box %s\n", key.c_str());
  std::exit(2);
}

struct BoxSearch {
  const wchar_t* caption;
  DWORD process;
  HWND found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  wchar_t className[32] = {};
  GetClassNameW(window, className, 32);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && std::wstring(className) == kDialogClass && IsWindowVisible(window) &&
      WindowText(window) == search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND WaitForBox(const std::string& key) {
  HWND dialog = WaitForMainDialog();
  DWORD process = 0;
  GetWindowThreadProcessId(dialog, &process);
  return WaitFor(BoxCaption(key), [&] {
    BoxSearch search{BoxCaption(key), process, nullptr};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
  });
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
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) {
    std::fprintf(stderr, "dialog_driver: cannot open the program's process\n");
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
    } else if (step == "await-box" || step == "dismiss-box") {
      HWND box = WaitForBox(key);
      if (step == "await-box") {
        PrintLine(WindowText(box) + L": " + WindowText(GetDlgItem(box, kMessageTextId)));
      } else {
        HWND button = GetDlgItem(box, IDOK);
        PostMessageW(button ? button : GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
        WaitFor(L"the message box to close", [&] { return IsWindow(box) ? nullptr : box; });
      }
      ++i;
    } else if (step == "wait-closed") {
      WaitFor(L"the main dialog to close", [] { return MainDialog() ? nullptr : GetDesktopWindow(); });
    } else {
      std::fprintf(stderr, "dialog_driver: unknown step %s\n", step.c_str());
      return 2;
    }
  }
  return 0;
}
