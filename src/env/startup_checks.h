#pragma once
// The start of update mode up to the main dialog: locate the shared-library
// folder, run the three checks in order (stopping at the first refusal) and
// form the paper folder.
#include <string>

#include "env/check_outcome.h"

namespace env {

// Go on, with paperFolder set to the shared-library folder + "\Paper"
// (appended unchanged, so a folder ending in "\" gives a doubled one; a
// missing folder gives "\Paper"). Stop when the look-up failed or a check
// refused; the check has then shown its own message, and the outcome names
// the step that stopped and the message.
CheckOutcome RunStartupChecks(std::string& paperFolder);

// The two in-use checks that run again before every update, in order.
CheckOutcome RunInUseChecks();

}  // namespace env
