#pragma once
// The registry service with Win32 semantics and codes (0 = success,
// kErrorFileNotFound for a missing key or value, kErrorMoreData when a buffer
// is too small, kErrorNoMoreItems at the end of an enumeration). Key and value
// names compare without regard to ASCII case. The Win32 backend is the real
// registry; the POSIX backend and tests use InMemoryRegistry.
#include <cstdint>
#include <string>
#include "platform/win_constants.h"

namespace platform {

using RegKey = uintptr_t;
inline constexpr RegKey kHkeyClassesRoot = 0x80000000u;
inline constexpr RegKey kHkeyCurrentUser = 0x80000001u;
inline constexpr RegKey kHkeyLocalMachine = 0x80000002u;

enum class RegAccess { kRead, kAll };

class RegistryService {
 public:
  virtual ~RegistryService() = default;
  [[nodiscard]] virtual SystemError OpenKey(RegKey parent, const std::string& subkey, RegAccess access, RegKey& out) = 0;
  // Creates or opens (non-volatile, full access, default security).
  [[nodiscard]] virtual SystemError CreateKey(RegKey parent, const std::string& subkey, RegKey& out) = 0;
  [[nodiscard]] virtual SystemError CloseKey(RegKey key) = 0;
  // RegQueryValueEx: data may be null to ask only for the size; on entry size
  // is the buffer's size, on return the value's size. The empty name is the
  // default value. A buffer too small answers kErrorMoreData.
  [[nodiscard]] virtual SystemError QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                              uint32_t* size) = 0;
  [[nodiscard]] virtual SystemError SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                            uint32_t size) = 0;
  // RegEnumKeyEx: the index-th sub-key name; a name that does not fit in
  // bufferSize bytes (with its terminator) answers kErrorMoreData.
  [[nodiscard]] virtual SystemError EnumKey(RegKey key, uint32_t index, size_t bufferSize, std::string& name) = 0;
};

RegistryService& Registry();
// nullptr restores the backend's own.
void SetRegistryService(RegistryService* service);

}  // namespace platform
