#pragma once
// The checks made before any installed paper file is touched: the host
// application Stikora is not running, the paper-manager library is not in use
// (each with a Retry/Cancel dialogue), and the installed paper data has a
// version this program can handle. Nonzero means "go on", 0 "stop".
#include <string>

namespace env {

inline constexpr const char* kHostProgramName = "Stikora.exe";
inline constexpr const char* kPaperDllFileName = "Zizidur.dll";

// Nonzero when the host is not installed or not running; 0 when the user
// cancelled while it was running.
int CheckHostNotRunning();

// Nonzero when the shared-library folder's "Zizidur.dll" is not locked; 0 when
// the folder look-up failed or the user cancelled.
int CheckPaperDllNotInUse();

// Nonzero when the paper data version is accepted; 0 after an error message.
int CheckPaperDataVersion();

// 1 when folder\name is an existing file that cannot be opened exclusively
// (a running executable or a loaded library), else 0.
int IsProgramFileInUse(const std::string& folder, const std::string& name);

}  // namespace env
