#include "env/startup_checks.h"

#include "env/preflight.h"
#include "env/shared_folders.h"

namespace env {
namespace {

CheckOutcome StoppedBy(CheckOutcome outcome, const char* step) {
  outcome.stoppedBy = step;
  return outcome;
}

}  // namespace

CheckOutcome RunInUseChecks() {
  if (CheckOutcome host = CheckHostNotRunning(); !host.GoOn()) return StoppedBy(std::move(host), "host_running");
  if (CheckOutcome dll = CheckPaperDllNotInUse(); !dll.GoOn()) return StoppedBy(std::move(dll), "paper_dll_in_use");
  return {};
}

CheckOutcome RunStartupChecks(std::string& paperFolder) {
  std::string folder;
  if (GetSharedLibraryFolder(folder) != LookUpResult::kDone) return StoppedBy(CheckOutcome::Stop(), "shared_library_folder");
  if (CheckOutcome inUse = RunInUseChecks(); !inUse.GoOn()) return inUse;
  if (CheckOutcome version = CheckPaperDataVersion(); !version.GoOn())
    return StoppedBy(std::move(version), "paper_data_version");
  paperFolder = folder + "\\Paper";
  return {};
}

}  // namespace env
