#include "env/startup_checks.h"

#include "env/preflight.h"
#include "env/shared_folders.h"

namespace env {

int RunStartupChecks(std::string& paperFolder) {
  std::string folder;
  if (!GetSharedLibraryFolder(folder)) return 0;
  if (!CheckHostNotRunning()) return 0;
  if (!CheckPaperDllNotInUse()) return 0;
  if (!CheckPaperDataVersion()) return 0;
  paperFolder = folder + "\\Paper";
  return 1;
}

}  // namespace env
