#include "app/paper_helper_app.h"

#include <string>

#include "env/command_line_info.h"
#include "env/read_only_clearing.h"
#include "env/startup_checks.h"
#include "registration/file_type_registration.h"
#include "ui/dialog_window.h"
#include "ui/paper_helper_dlg.h"

namespace app {
namespace {

// The one application object, constructed before WinMain runs.
CPaperHelperApp theApp;

}  // namespace

bool CPaperHelperApp::InitInstance() {
  ui::InitCommonControlClasses();

  env::CPaperHelperCmdLineInfo cmdInfo;
  ParseCommandLine(cmdInfo);

  if (cmdInfo.m_bRegister) {
    registration::RegisterPackageFileType();  // a package path is ignored
    return false;
  }
  if (cmdInfo.m_strFileName.empty()) return false;

  // Each refusing check has shown its own message.
  std::string paperFolder;
  if (!env::RunStartupChecks(paperFolder).GoOn()) return false;

  ui::CPaperHelperDlg dlg;
  m_pMainWnd = &dlg;
  dlg.m_strPackagePath = cmdInfo.m_strFileName;
  dlg.m_strPaperFolder = paperFolder;
  env::ClearPaperReadOnly(paperFolder);
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}

}  // namespace app
