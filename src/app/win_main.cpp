// The process entry of the Windows program: takes the current folder out of
// the library search, names the application after the executable (the
// caption of the framework's message boxes), then runs the application
// object's InitInstance within the program's last memory boundary
// (execute/memory_boundary.h) and ends.
#include <string>
#include <vector>

#include "app/app_framework.h"
#include "execute/memory_boundary.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/win32/windows_api.h"
#include "text/sjis.h"

namespace {

// The executable's file name without its folder and extension ("VURIDEDE").
std::string ExecutableBaseName() {
  std::vector<char> buffer(MAX_PATH);
  DWORD length = 0;
  for (;;) {
    length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) break;
    buffer.resize(buffer.size() * 2);
  }
  std::string name = text::SplitPath(std::string_view(buffer.data(), length)).name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  platform::ExcludeCurrentFolderFromLibrarySearch();
  platform::SetApplicationName(ExecutableBaseName());
  app::CWinApp* application = app::AfxGetApp();
  if (!application) return -1;
  if (!execute::RunWithinMemoryBoundary([application] { (void)application->InitInstance(); }))
    return execute::kOutOfMemoryExitCode;
  // No message loop follows and the program sets no exit code of its own.
  return 0;
}
