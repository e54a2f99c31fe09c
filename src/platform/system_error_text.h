#pragma once
// An error code in the words of the user's own system, for messages: the
// platform layer speaks Win32 codes on every build, but on Linux a user
// knows the C library's texts ("Permission denied"), not Windows' numbers.
#include <string>

#include "platform/win_constants.h"

namespace platform {

// Linux: the strerror text of the errno the code stands for (a file that
// another program holds, which has no errno, is said so in words); Windows:
// the system's message with the code. In the system's code page.
std::string SystemErrorText(SystemError error);

}  // namespace platform
