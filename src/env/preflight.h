#pragma once
// The checks made before any installed paper file is touched: the host
// application Stikora is not running, the paper-manager library is not in use
// (each with a Retry/Cancel dialogue), and the installed paper data has a
// version this program can handle. Each answers go on or stop.
#include <string>

#include "env/check_outcome.h"

namespace env {

inline constexpr const char* kHostProgramName = "Stikora.exe";
inline constexpr const char* kPaperDllFileName = "Zizidur.dll";

// Go on when the host is not installed or not running; stop when the user
// cancelled while it was running.
CheckOutcome CheckHostNotRunning();

// Go on when the shared-library folder's "Zizidur.dll" is not locked; stop
// when the folder look-up failed or the user cancelled.
CheckOutcome CheckPaperDllNotInUse();

// Go on when the paper data version is accepted; stop after an error message.
CheckOutcome CheckPaperDataVersion();

// 1 when folder\name is an existing file that cannot be opened exclusively
// (a running executable or a loaded library), else 0.
int IsProgramFileInUse(const std::string& folder, const std::string& name);

}  // namespace env
