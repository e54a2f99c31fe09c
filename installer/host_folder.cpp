#include "host_folder.h"

#include <windows.h>

namespace setup {

HostFolder FindHostFolder() {
  HostFolder found;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Quillmark\\Common\\SETUP\\Folder", 0,
                      KEY_READ | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
    return found;
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key, L"Vozod32", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, L"Vozod32", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
        ERROR_SUCCESS) {
      value.resize(size / sizeof(wchar_t));
      while (!value.empty() && value.back() == L'\0') value.pop_back();
      if (!value.empty()) {
        found.path = value;
        const DWORD attributes = ::GetFileAttributesW(value.c_str());
        found.state = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                          ? HostFolderState::kFound
                          : HostFolderState::kNoFolder;
      }
    }
  }
  ::RegCloseKey(key);
  return found;
}

}  // namespace setup
