#include "app/app_framework.h"

#include "env/command_line_split.h"
#include "platform/win32/windows_api.h"

namespace app {
namespace {

CWinApp*& TheApplication() {
  static CWinApp* application = nullptr;
  return application;
}

}  // namespace

CWinApp::CWinApp() { TheApplication() = this; }

CWinApp::~CWinApp() {
  if (TheApplication() == this) TheApplication() = nullptr;
}

void CWinApp::ParseCommandLine(env::CCommandLineInfo& info) {
  const char* line = ::GetCommandLineA();
  env::ParseCommandLine(info, env::SplitCommandLine(line ? line : ""));
}

CWinApp* AfxGetApp() { return TheApplication(); }

}  // namespace app
