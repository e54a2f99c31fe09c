#pragma once
// The start of update mode up to the main dialog: locate the shared-library
// folder, run the three checks in order (stopping at the first refusal) and
// form the paper folder.
#include <string>

namespace env {

// Nonzero with paperFolder set to the shared-library folder + "\Paper"
// (appended unchanged, so a folder ending in "\" gives a doubled one; a
// missing folder gives "\Paper"). 0 when the look-up failed or a check
// refused; the check has then shown its own message.
int RunStartupChecks(std::string& paperFolder);

}  // namespace env
