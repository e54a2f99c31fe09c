#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/posix/native_path.h"
#include "platform/private_folder.h"
#include "platform/win_constants.h"

namespace platform {

Expected<std::string> CreatePrivateTempFolder(const std::string& prefix) {
  const std::string temp = GetTempPath();
  // mkdtemp makes the folder with mode 0700 and never reuses an existing name.
  std::string pattern = posix::ToNativePath(temp) + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return FileError(posix::ErrnoToWin32(errno), temp + prefix);
  const std::string made(buffer.data());
  return temp + made.substr(made.size() - prefix.size() - 6);
}

}  // namespace platform
