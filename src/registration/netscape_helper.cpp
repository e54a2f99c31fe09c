// Netscape Navigator's external-viewer entries for the package type.
#include <string>

#include "env/scoped_reg_key.h"
#include "platform/win_constants.h"
#include "registration/file_type_registration.h"
#include "registration/registry_values.h"

namespace registration {
namespace {

constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kNetscapeUninstallPrefix = "NetscapeNavigator";
constexpr const char* kViewersKey = "Software\\Netscape\\Netscape Navigator\\Viewers";
constexpr const char* kSuffixesKey = "Software\\Netscape\\Netscape Navigator\\Suffixes";

// Puts the MIME type in the first free TYPE<n> value unless a TYPE value
// before it already names it; other types' values are never changed.
WriteResult AddToTypeList() {
  for (unsigned n = 0;; ++n) {
    const std::string name = "TYPE" + std::to_string(n);
    std::string value;
    switch (ReadUserValue(kViewersKey, name, kRegistryBufferSize, value)) {
      case ReadResult::kRead:
        if (value == kPackageMimeType) return WriteResult::kWritten;
        break;
      case ReadResult::kTooLong:  // some other type
        break;
      case ReadResult::kFailed:  // as a rule, the first free index
        return WriteUserValue(kViewersKey, name, kPackageMimeType);
    }
  }
}

}  // namespace

WriteResult RegisterNetscapeHelper(const std::string& extension) {
  if (!IsNetscapeInstalled(kNetscapeUninstallPrefix)) return WriteResult::kWritten;
  std::string programPath;
  if (GetProgramPath(programPath) != PathResult::kFormed) return WriteResult::kFailed;
  if (WriteUserValue(kViewersKey, kPackageMimeType, programPath) != WriteResult::kWritten) return WriteResult::kFailed;
  if (AddToTypeList() != WriteResult::kWritten) return WriteResult::kFailed;
  return WriteUserValue(kSuffixesKey, kPackageMimeType, extension);
}

bool IsNetscapeInstalled(const std::string& prefix) {
  env::ScopedRegKey key;
  if (!key.Open(platform::kHkeyLocalMachine, kUninstallKey, platform::RegAccess::kRead)) return false;
  std::string name;
  for (uint32_t index = 0;
       platform::Registry().EnumKey(key.Get(), index, kRegistryBufferSize, name) == platform::kErrorSuccess;
       ++index) {
    if (name.compare(0, prefix.size(), prefix) == 0) return true;
  }
  return false;
}

}  // namespace registration
