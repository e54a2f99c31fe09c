// The real registry through the ANSI functions. The system's root values
// (kHkey*) are mapped to the predefined handles, which on 64-bit Windows are
// sign-extended and so differ from the 32-bit constants.
#include "platform/win32/registry_win32.h"

#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/win_constants.h"

namespace platform::win32 {
namespace {

HKEY ToNative(RegKey key) {
  switch (key) {
    case kHkeyClassesRoot: return HKEY_CLASSES_ROOT;
    case kHkeyCurrentUser: return HKEY_CURRENT_USER;
    case kHkeyLocalMachine: return HKEY_LOCAL_MACHINE;
    default: return reinterpret_cast<HKEY>(key);
  }
}

bool IsRoot(RegKey key) {
  return key == kHkeyClassesRoot || key == kHkeyCurrentUser || key == kHkeyLocalMachine;
}

RegKey FromNative(HKEY key) { return reinterpret_cast<RegKey>(key); }

}  // namespace

uint32_t NativeRegistry::OpenKey(RegKey parent, const std::string& subkey, RegAccess access, RegKey& out) {
  HKEY opened = nullptr;
  const REGSAM sam = access == RegAccess::kAll ? KEY_ALL_ACCESS : KEY_READ;
  const LONG rc = ::RegOpenKeyExA(ToNative(parent), subkey.c_str(), 0, sam, &opened);
  if (rc == ERROR_SUCCESS) out = FromNative(opened);
  return static_cast<uint32_t>(rc);
}

uint32_t NativeRegistry::CreateKey(RegKey parent, const std::string& subkey, RegKey& out) {
  HKEY created = nullptr;
  const LONG rc = ::RegCreateKeyExA(ToNative(parent), subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &created, nullptr);
  if (rc == ERROR_SUCCESS) out = FromNative(created);
  return static_cast<uint32_t>(rc);
}

uint32_t NativeRegistry::CloseKey(RegKey key) {
  if (IsRoot(key)) return kErrorSuccess;
  return static_cast<uint32_t>(::RegCloseKey(ToNative(key)));
}

uint32_t NativeRegistry::QueryValue(RegKey key, const std::string& name, uint32_t* type, void* data,
                                    uint32_t* size) {
  DWORD nativeType = 0;
  DWORD nativeSize = size ? *size : 0;
  const LONG rc = ::RegQueryValueExA(ToNative(key), name.c_str(), nullptr, &nativeType,
                                     static_cast<BYTE*>(data), size ? &nativeSize : nullptr);
  if (type && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *type = nativeType;
  if (size && (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA)) *size = nativeSize;
  return static_cast<uint32_t>(rc);
}

uint32_t NativeRegistry::SetValue(RegKey key, const std::string& name, uint32_t type, const void* data,
                                  uint32_t size) {
  return static_cast<uint32_t>(
      ::RegSetValueExA(ToNative(key), name.c_str(), 0, type, static_cast<const BYTE*>(data), size));
}

uint32_t NativeRegistry::EnumKey(RegKey key, uint32_t index, size_t bufferSize, std::string& name) {
  std::vector<char> buffer(bufferSize + 1);
  DWORD length = static_cast<DWORD>(bufferSize);
  const LONG rc = ::RegEnumKeyExA(ToNative(key), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
  if (rc == ERROR_SUCCESS) name.assign(buffer.data(), length);
  return static_cast<uint32_t>(rc);
}

}  // namespace platform::win32
