#pragma once
// A new folder in the temporary folder that only the current user can use.
#include <string>

#include "platform/expected.h"

namespace platform {

// Creates GetTempPath() + prefix + a random part, fresh (never an existing
// folder or link): mode 0700 on POSIX; on Windows inside the user's own
// temporary folder. Answers the folder, without a trailing backslash.
Expected<std::string> CreatePrivateTempFolder(const std::string& prefix);

}  // namespace platform
