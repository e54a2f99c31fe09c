#include <cstdio>
#include <random>
#include <string>

#include "platform/filesystem.h"
#include "platform/private_folder.h"
#include "platform/win_constants.h"

namespace platform {

// The user's temporary folder is private to the user; a new folder in it
// inherits that. CreateDirectory fails on any existing name, link or not.
Expected<std::string> CreatePrivateTempFolder(const std::string& prefix) {
  std::random_device random;
  const std::string temp = GetTempPath();
  Status made = FileError(kErrorAlreadyExists, temp + prefix);
  for (int tries = 0; tries < 100 && made.Code() == kErrorAlreadyExists; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", static_cast<unsigned>(random()));
    const std::string candidate = temp + prefix + suffix;
    made = CreateDirectory(candidate);
    if (made) return candidate;
  }
  return made.Error();
}

}  // namespace platform
