#include "registration_undo.h"

#include <algorithm>

namespace setup {
namespace {

std::optional<RegData> ReadValue(HKEY root, const std::wstring& key, const std::wstring& name) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
  std::optional<RegData> out;
  RegData data;
  DWORD size = 0;
  if (::RegQueryValueExW(opened, name.c_str(), nullptr, &data.type, nullptr, &size) == ERROR_SUCCESS) {
    data.bytes.resize(size);
    if (::RegQueryValueExW(opened, name.c_str(), nullptr, &data.type, data.bytes.data(), &size) == ERROR_SUCCESS) {
      data.bytes.resize(size);
      out = std::move(data);
    }
  }
  ::RegCloseKey(opened);
  return out;
}

bool PutBack(const ValueChange& change) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(change.root, change.key.c_str(), 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) return false;
  LSTATUS result;
  if (change.before)
    result = ::RegSetValueExW(opened, change.name.c_str(), 0, change.before->type, change.before->bytes.data(),
                              static_cast<DWORD>(change.before->bytes.size()));
  else
    result = ::RegDeleteValueW(opened, change.name.c_str());
  ::RegCloseKey(opened);
  return result == ERROR_SUCCESS;
}

bool IsEmptyKey(HKEY root, const std::wstring& key) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0, values = 0;
  const bool read = ::RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                       nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  ::RegCloseKey(opened);
  return read && subKeys == 0 && values == 0;
}

size_t Depth(const std::wstring& key) { return static_cast<size_t>(std::count(key.begin(), key.end(), L'\\')); }

}  // namespace

UndoCounts Undo(const Journal& journal) {
  UndoCounts counts;
  for (const ValueChange& change : journal.values) {
    if (ReadValue(change.root, change.key, change.name) != change.after) {
      ++counts.left;
      continue;
    }
    if (!PutBack(change)) {
      ++counts.left;
      continue;
    }
    ++(change.before ? counts.restored : counts.deleted);
  }
  // The deepest keys first, so that a created key above them is empty when
  // its turn comes.
  std::vector<CreatedKey> keys = journal.keys;
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CreatedKey& a, const CreatedKey& b) { return Depth(a.key) > Depth(b.key); });
  for (const CreatedKey& key : keys)
    if (IsEmptyKey(key.root, key.key) && ::RegDeleteKeyW(key.root, key.key.c_str()) == ERROR_SUCCESS)
      ++counts.keysDeleted;
  return counts;
}

}  // namespace setup
