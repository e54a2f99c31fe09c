#pragma once
// The start of update mode up to the main dialog: locate the shared-library
// folder, run the three checks in order (stopping at the first refusal) and
// form the paper folder.
#include <string>

namespace env {

// Nonzero with paperFolder set to the shared-library folder + "\Paper"
// (appended unchanged, so a folder ending in "\" gives a doubled one; a
// missing folder gives "\Paper"). 0 when the look-up failed or a check
// refused; the check has then shown its own message, and stoppedBy (when
// given) names the step that stopped: "shared_library_folder",
// "host_running", "paper_dll_in_use" or "paper_data_version".
int RunStartupChecks(std::string& paperFolder, std::string* stoppedBy = nullptr);

// The two in-use checks that run again before every update, in order; 0
// when one refused, with stoppedBy (when given) naming it as above.
int RunInUseChecks(std::string* stoppedBy = nullptr);

}  // namespace env
