#pragma once
// The program's own small stand-in for the application framework's start:
// one global application object registers itself when it is constructed;
// WinMain names the application after the executable, calls the object's
// InitInstance and ends the process when it returns (this program has no
// message loop of its own: its one loop is the main dialog's modal loop).
#include "env/command_line_info.h"

namespace ui {
class DialogWindow;
}

namespace app {

class CWinApp {
 public:
  CWinApp();
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // All of the program's work; the answer says whether a message loop should
  // follow (it never does here).
  virtual bool InitInstance() = 0;

  // Splits this process's command line by the C run-time rules and hands
  // every argument to info.ParseParam.
  void ParseCommandLine(env::CCommandLineInfo& info);

  // The window that is the application's main window while it exists.
  ui::DialogWindow* m_pMainWnd = nullptr;
};

// The one application object, or nullptr before it is constructed.
CWinApp* AfxGetApp();

}  // namespace app
