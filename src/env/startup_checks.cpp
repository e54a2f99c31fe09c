#include "env/startup_checks.h"

#include "env/preflight.h"
#include "env/shared_folders.h"

namespace env {
namespace {

int Stop(std::string* stoppedBy, const char* step) {
  if (stoppedBy) *stoppedBy = step;
  return 0;
}

}  // namespace

int RunInUseChecks(std::string* stoppedBy) {
  if (!CheckHostNotRunning()) return Stop(stoppedBy, "host_running");
  if (!CheckPaperDllNotInUse()) return Stop(stoppedBy, "paper_dll_in_use");
  return 1;
}

int RunStartupChecks(std::string& paperFolder, std::string* stoppedBy) {
  std::string folder;
  if (!GetSharedLibraryFolder(folder)) return Stop(stoppedBy, "shared_library_folder");
  if (!RunInUseChecks(stoppedBy)) return 0;
  if (!CheckPaperDataVersion()) return Stop(stoppedBy, "paper_data_version");
  paperFolder = folder + "\\Paper";
  return 1;
}

}  // namespace env
