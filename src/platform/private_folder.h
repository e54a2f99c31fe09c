#pragma once
// A new folder in the temporary folder that only the current user can use.
#include <cstdint>
#include <string>
#include "platform/win_constants.h"

namespace platform {

// Creates GetTempPath() + prefix + a random part, fresh (never an existing
// folder or link): mode 0700 on POSIX; on Windows inside the user's own
// temporary folder. Answers an error code; the folder, without a trailing
// backslash, goes to out.
[[nodiscard]] SystemError CreatePrivateTempFolder(const std::string& prefix, std::string& out);

}  // namespace platform
