#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/environment.h"

namespace platform {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
  std::vector<char> value(256);
  for (;;) {
    const DWORD length = ::GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) return std::string(value.data(), length);
    value.resize(length);  // the answer is the size needed
  }
}

}  // namespace platform
