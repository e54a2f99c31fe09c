#pragma once
// What stands behind the process's standard streams.
namespace platform {

// True when standard error is an interactive terminal (a console window on
// Windows), not a file, a pipe or the null device.
bool StandardErrorIsTerminal();

}  // namespace platform
