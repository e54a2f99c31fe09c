#include "journal_store.h"

namespace setup {
namespace {

constexpr const wchar_t* kStoreKey = L"SOFTWARE\\Quillmark\\Paper Helper";
constexpr const wchar_t* kStoreValue = L"FileTypeRegistration";
const HKEY kStoreRoot = HKEY_CURRENT_USER;

}  // namespace

bool SaveJournal(const Journal& journal) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(kStoreRoot, kStoreKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
    return false;
  const std::wstring text = ToText(journal);
  const LSTATUS result = ::RegSetValueExW(key, kStoreValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

std::optional<Journal> LoadJournal() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(kStoreRoot, kStoreKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<Journal> out;
  DWORD type = 0, size = 0;
  if (::RegQueryValueExW(key, kStoreValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (::RegQueryValueExW(key, kStoreValue, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) ==
        ERROR_SUCCESS) {
      text.resize(size / sizeof(wchar_t));
      while (!text.empty() && text.back() == L'\0') text.pop_back();
      out = FromText(text);
    }
  }
  ::RegCloseKey(key);
  return out;
}

void DeleteJournal() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(kStoreRoot, kStoreKey, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueW(key, kStoreValue);
  DWORD subKeys = 0, values = 0;
  const bool empty = ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                                        nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                     subKeys == 0 && values == 0;
  ::RegCloseKey(key);
  if (empty) ::RegDeleteKeyW(kStoreRoot, kStoreKey);
}

}  // namespace setup
