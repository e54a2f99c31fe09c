#pragma once
// Names of temporary files as the system makes them: the folder, the first
// three bytes of a prefix, a hexadecimal number from 1 to FFFF and ".TMP".
#include <functional>
#include <string>

#include "platform/win_constants.h"

namespace platform {

// folder with a backslash at its end.
std::string TempNameBase(const std::string& folder);
std::string TempFileNameFor(const std::string& base, const std::string& prefix, unsigned number);
// Where the search for a free number starts: as GetTickCount, the clock's
// milliseconds, so that two processes seldom start at the same name (each
// backend reads its own clock).
unsigned TempNameStart();

// Tries to create a new file under name, exclusively: kErrorSuccess when it
// made the file, kErrorFileExists when the name is taken, else the error that
// ends the search.
using TryCreateTempFile = std::function<SystemError(const std::string& name)>;

// The search of GetTempFileName, the same in both backends: after the fault
// point of the temporary names, the numbers from TempNameStart() on, each
// from 1 to FFFF once, until tryCreate makes a file. Answers kErrorSuccess
// with the name in out, or the error that ended the search (kErrorFileExists
// when every name is taken).
[[nodiscard]] SystemError CreateFreeTempName(const std::string& folder, const std::string& prefix,
                                             const TryCreateTempFile& tryCreate, std::string& out);

}  // namespace platform
