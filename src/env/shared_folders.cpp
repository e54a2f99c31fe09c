#include "env/shared_folders.h"

#include <new>
#include <vector>

#include "env/scoped_reg_key.h"
#include "platform/win_constants.h"

namespace env {
namespace {

constexpr const char* kSharedLibraryValue = "Vozod32";
constexpr const char* kHostFolderValue = "Stikora";

bool OpenSetupKey(ScopedRegKey& key) {
  return key.Open(platform::kHkeyLocalMachine, kSetupFolderKey, platform::RegAccess::kRead);
}

}  // namespace

LookUpResult GetSharedLibraryFolder(std::string& folder) {
  ScopedRegKey key;
  if (!OpenSetupKey(key)) return LookUpResult::kDone;
  uint32_t size = 0;
  if (platform::Registry().QueryValue(key.Get(), kSharedLibraryValue, nullptr, nullptr, &size) !=
      platform::kErrorSuccess)
    return LookUpResult::kDone;
  try {
    std::vector<char> buffer(size);
    uint32_t read = size;
    if (platform::Registry().QueryValue(key.Get(), kSharedLibraryValue, nullptr, buffer.data(), &read) ==
        platform::kErrorSuccess) {
      // A string value ends at its first zero byte, or at its end when it was
      // stored without one.
      std::string value(buffer.data(), read < size ? read : size);
      folder = value.substr(0, value.find('\0'));
    }
  } catch (const std::bad_alloc&) {
    return LookUpResult::kFailed;
  }
  return LookUpResult::kDone;
}

LookUpResult ReadHostFolder(char* buffer, uint32_t& byteCount) {
  ScopedRegKey key;
  if (!OpenSetupKey(key)) return LookUpResult::kFailed;
  if (!buffer) {
    // Only the size is wanted; a missing value leaves the count as it was.
    uint32_t size = 0;
    if (platform::Registry().QueryValue(key.Get(), kHostFolderValue, nullptr, nullptr, &size) ==
        platform::kErrorSuccess)
      byteCount = size;
    return LookUpResult::kDone;
  }
  // The count is the buffer's size: a value that has grown since the size was
  // asked for answers "more data" instead of running past the buffer.
  return platform::Registry().QueryValue(key.Get(), kHostFolderValue, nullptr, buffer, &byteCount) ==
                 platform::kErrorSuccess
             ? LookUpResult::kDone
             : LookUpResult::kFailed;
}

}  // namespace env
