#pragma once
// Names of temporary files as the system makes them: the folder, the first
// three bytes of a prefix, a hexadecimal number from 1 to FFFF and ".TMP".
#include <string>

namespace platform {

// folder with a backslash at its end.
std::string TempNameBase(const std::string& folder);
std::string TempFileNameFor(const std::string& base, const std::string& prefix, unsigned number);
// Where the search for a free number starts: as GetTickCount, the clock's
// milliseconds, so that two processes seldom start at the same name (each
// backend reads its own clock).
unsigned TempNameStart();

}  // namespace platform
