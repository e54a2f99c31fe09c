#pragma once
// The Windows registry behind the registry interface.
#include "platform/registry.h"

namespace platform::win32 {

class NativeRegistry : public RegistryService {
 public:
  uint32_t OpenKey(RegKey parent, const std::string& subkey, RegAccess access, RegKey& out) override;
  uint32_t CreateKey(RegKey parent, const std::string& subkey, RegKey& out) override;
  uint32_t CloseKey(RegKey key) override;
  uint32_t QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data, uint32_t* size) override;
  uint32_t SetValue(RegKey key, const std::string& name, uint32_t type, const void* data, uint32_t size) override;
  uint32_t EnumKey(RegKey key, uint32_t index, size_t bufferSize, std::string& name) override;
};

}  // namespace platform::win32
