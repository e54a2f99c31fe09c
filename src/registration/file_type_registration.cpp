#include "registration/file_type_registration.h"

#include <cstdint>

#include "env/scoped_reg_key.h"
#include "platform/win_constants.h"
#include "registration/registry_values.h"
#include "platform/little_endian.h"

namespace registration {
namespace {

constexpr const char* kMimeDatabaseKey = "MIME\\Database\\Content Type\\";
constexpr const char* kFetchwellTypesKey = "SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\";
// The shell's FTA_OpenIsSafe: the package may be opened straight from a download.
constexpr uint32_t kEditFlagsOpenIsSafe = 0x00010000;
constexpr uint32_t kFetchwellActionOpen = 1;

std::string FileClassName(const std::string& extension) { return extension + "file"; }

WriteResult SetDwordValue(platform::RegKey key, const std::string& name, uint32_t value, uint32_t type) {
  uint8_t bytes[4];
  platform::WriteU32LE(bytes, value);
  return platform::Registry().SetValue(key, name, type, bytes, sizeof bytes) == platform::kErrorSuccess ? WriteResult::kWritten : WriteResult::kFailed;
}

}  // namespace

void RegisterPackageFileType() {
  RegisterMimeType(kPackageMimeType, kPackageExtension);
  RegisterExtension(kPackageMimeType, kPackageExtension);
  RegisterProgId(kPackageExtension, kPackageDescription);
  RegisterOpenCommand(kPackageExtension);
  // A step that fails is skipped; only the browser's entries wait for the
  // download manager's.
  if (RegisterFetchwellType(kPackageExtension) == WriteResult::kWritten) (void)RegisterNetscapeHelper(kPackageExtension);
}

void RegisterMimeType(const std::string& mimeType, const std::string& extension) {
  env::ScopedRegKey key;
  if (!key.Create(platform::kHkeyClassesRoot, kMimeDatabaseKey + mimeType)) return;
  (void)SetStringValue(key.Get(), "Extension", "." + extension);
}

void RegisterExtension(const std::string& mimeType, const std::string& extension) {
  env::ScopedRegKey key;
  if (!key.Create(platform::kHkeyClassesRoot, "." + extension)) return;
  if (SetStringValue(key.Get(), "", FileClassName(extension)) != WriteResult::kWritten) return;
  (void)SetStringValue(key.Get(), "Content Type", mimeType);
}

void RegisterProgId(const std::string& extension, const std::string& description) {
  env::ScopedRegKey key;
  if (!key.Create(platform::kHkeyClassesRoot, FileClassName(extension))) return;
  if (SetStringValue(key.Get(), "", description) != WriteResult::kWritten) return;
  (void)SetDwordValue(key.Get(), "EditFlags", kEditFlagsOpenIsSafe, platform::kRegBinary);
}

void RegisterOpenCommand(const std::string& extension) {
  env::ScopedRegKey key;
  if (!key.Create(platform::kHkeyClassesRoot, FileClassName(extension) + "\\shell\\open\\command")) return;
  std::string programPath;
  if (GetProgramPath(programPath) != PathResult::kFormed) return;
  (void)SetStringValue(key.Get(), "", "\"" + programPath + "\" \"%1\"");
}

WriteResult RegisterFetchwellType(const std::string& extension) {
  std::string programPath;
  if (GetProgramPath(programPath) != PathResult::kFormed) return WriteResult::kFailed;
  env::ScopedRegKey key;
  if (!key.Create(platform::kHkeyCurrentUser, kFetchwellTypesKey + std::string(kPackageMimeType))) return WriteResult::kFailed;
  // In this order, stopping at the first that fails.
  const bool written = SetDwordValue(key.Get(), "Action", kFetchwellActionOpen, platform::kRegDword) == WriteResult::kWritten &&
                       SetStringValue(key.Get(), "Application", programPath) == WriteResult::kWritten &&
                       SetStringValue(key.Get(), "Extensions", extension) == WriteResult::kWritten &&
                       SetStringValue(key.Get(), "ProgID", "") == WriteResult::kWritten;
  return written ? WriteResult::kWritten : WriteResult::kFailed;
}

}  // namespace registration
