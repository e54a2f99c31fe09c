/*
 * Reads and writes the registry values the file-type registration needs. GetProgramPath forms the
 * program's path from a value under the setup-folder key in HKEY_LOCAL_MACHINE. ReadUserValue and
 * WriteUserValue each handle one value of a key under HKEY_CURRENT_USER, and SetStringValue does
 * the REG_SZ write for the latter. Every call opens its own key in a local ScopedRegKey, so no key
 * is kept from one call to the next. TextOf cuts every read buffer at its first zero byte.
 */
#include "registration/registry_values.h"

#include <vector>

#include "env/scoped_reg_key.h"
#include "env/shared_folders.h"
#include "platform/win_constants.h"

namespace registration {
namespace {

constexpr const char* kSharedLibraryValue = "VOZOD32";
constexpr const char* kProgramFileName = "VURIDEDE.EXE";

// The text of a string value: up to its first zero byte, or all of it.
std::string TextOf(const std::vector<char>& buffer, uint32_t size) {
  // The reported size is clamped to the buffer, so a size of 600 with a 512-byte buffer takes 512
  // bytes. The cut at the first zero then drops the terminator the registry counts in the size;
  // text with no zero byte is kept whole.
  const std::string bytes(buffer.data(), size < buffer.size() ? size : buffer.size());
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

PathResult GetProgramPath(std::string& path) { return ReadSharedFolderPath(kSharedLibraryValue, kProgramFileName, path); }

PathResult ReadSharedFolderPath(const std::string& valueName, const std::string& fileName, std::string& path) {
  env::ScopedRegKey key;
  if (!key.Open(platform::kHkeyLocalMachine, env::kSetupFolderKey, platform::RegAccess::kRead)) return PathResult::kMissing;
  uint32_t size = 0;
  // This sizing query only tests that the value exists. Its size is not used, because the second
  // query always gets a fixed kMaxPath buffer.
  if (platform::Registry().QueryValue(key.Get(), valueName, nullptr, nullptr, &size) != platform::kErrorSuccess)
    return PathResult::kMissing;
  std::vector<char> buffer(platform::kMaxPath, '\0');
  size = static_cast<uint32_t>(buffer.size());
  // Any result other than kErrorSuccess, including a value too large for the buffer, gives
  // kMissing.
  if (platform::Registry().QueryValue(key.Get(), valueName, nullptr, buffer.data(), &size) !=
      platform::kErrorSuccess)
    return PathResult::kMissing;
  const std::string folder = TextOf(buffer, size);
  if (folder.size() == buffer.size()) return PathResult::kMissing;  // no room left for its terminator
  const std::string joined = folder + "\\" + fileName;
  // The path and its terminating zero must fit kMaxPath. With "VURIDEDE.EXE" (12 bytes) plus the
  // backslash and the zero, the folder may be at most kMaxPath − 14 bytes.
  if (joined.size() + 1 > platform::kMaxPath) return PathResult::kMissing;
  // The out-parameter is written only on kFormed; on kMissing it keeps what it held.
  path = joined;
  return PathResult::kFormed;
}

ReadResult ReadUserValue(const std::string& keyPath, const std::string& name, size_t bufferSize,
                         std::string& text) {
  env::ScopedRegKey key;
  if (!key.Open(platform::kHkeyCurrentUser, keyPath, platform::RegAccess::kRead)) return ReadResult::kFailed;
  uint32_t size = 0;
  if (platform::Registry().QueryValue(key.Get(), name, nullptr, nullptr, &size) != platform::kErrorSuccess)
    return ReadResult::kFailed;
  // The size is in bytes and includes any terminator the value holds. AddToTypeList takes kTooLong
  // as a TYPE<n> value that is some other type.
  if (size > bufferSize) return ReadResult::kTooLong;
  std::vector<char> buffer(bufferSize, '\0');
  size = static_cast<uint32_t>(bufferSize);
  // The value can change between the two queries; a failing second query still gives kFailed.
  if (platform::Registry().QueryValue(key.Get(), name, nullptr, buffer.data(), &size) != platform::kErrorSuccess)
    return ReadResult::kFailed;
  text = TextOf(buffer, size);
  return ReadResult::kRead;
}

WriteResult WriteUserValue(const std::string& keyPath, const std::string& name, const std::string& text) {
  env::ScopedRegKey key;
  // Create opens the key if it exists and makes it (and the keys above it) otherwise, so a first
  // write needs no prior setup.
  if (!key.Create(platform::kHkeyCurrentUser, keyPath)) return WriteResult::kFailed;
  return SetStringValue(key.Get(), name, text);
}

WriteResult SetStringValue(platform::RegKey key, const std::string& name, const std::string& text) {
  // The length counts the terminating zero, so "qpm" is stored as 4 bytes.
  return platform::Registry().SetValue(key, name, platform::kRegSz, text.c_str(),
                                       static_cast<uint32_t>(text.size() + 1)) == platform::kErrorSuccess
             ? WriteResult::kWritten
             : WriteResult::kFailed;
}

}  // namespace registration
