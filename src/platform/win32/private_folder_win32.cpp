#include <cstdio>
#include <random>
#include <string>

#include "platform/filesystem.h"
#include "platform/private_folder.h"
#include "platform/win_constants.h"

namespace platform {

// The user's temporary folder is private to the user; a new folder in it
// inherits that. CreateDirectory fails on any existing name, link or not.
uint32_t CreatePrivateTempFolder(const std::string& prefix, std::string& out) {
  std::random_device random;
  const std::string temp = GetTempPath();
  uint32_t error = kErrorAlreadyExists;
  for (int tries = 0; tries < 100 && error == kErrorAlreadyExists; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08X", static_cast<unsigned>(random()));
    const std::string candidate = temp + prefix + suffix;
    error = CreateDirectory(candidate);
    if (error == kErrorSuccess) out = candidate;
  }
  return error;
}

}  // namespace platform
