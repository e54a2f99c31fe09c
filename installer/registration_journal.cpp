#include "registration_journal.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "registration/file_type_registration.h"

namespace setup {
namespace {

// The registered keys' names are ASCII.
std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

HKEY RootOf(platform::RegKey root) { return reinterpret_cast<HKEY>(root); }

// Every value of an open key, in the order the registry lists them.
bool ReadValues(HKEY key, std::vector<std::pair<std::wstring, RegData>>& out) {
  DWORD count = 0, longestName = 0, longestData = 0;
  if (::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName,
                         &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0; i < count; ++i) {
    std::wstring name(longestName + 1, L'\0');
    RegData data;
    data.bytes.resize(longestData);
    DWORD nameLength = longestName + 1;
    DWORD size = longestData;
    if (::RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &data.type, data.bytes.data(), &size) !=
        ERROR_SUCCESS)
      return false;
    name.resize(nameLength);
    data.bytes.resize(size);
    out.emplace_back(std::move(name), std::move(data));
  }
  return true;
}

const wchar_t* RootName(HKEY root) { return root == HKEY_CLASSES_ROOT ? L"HKCR" : L"HKCU"; }

std::optional<HKEY> RootFromName(const std::wstring& name) {
  if (name == L"HKCR") return HKEY_CLASSES_ROOT;
  if (name == L"HKCU") return HKEY_CURRENT_USER;
  return std::nullopt;
}

// Texts and bytes go into the journal as hexadecimal, so that no name or
// content can break its lines or fields.
std::wstring HexOfText(const std::wstring& text) {
  std::wstring out;
  wchar_t unit[5];
  for (wchar_t c : text) {
    std::swprintf(unit, 5, L"%04x", static_cast<unsigned>(c));
    out += unit;
  }
  return out;
}

std::wstring HexOfData(const RegData& data) {
  std::wstring out = std::to_wstring(data.type) + L":";
  wchar_t byte[3];
  for (BYTE b : data.bytes) {
    std::swprintf(byte, 3, L"%02x", static_cast<unsigned>(b));
    out += byte;
  }
  return out;
}

std::optional<unsigned> HexNumber(const std::wstring& digits) {
  if (digits.empty()) return std::nullopt;
  unsigned value = 0;
  for (wchar_t c : digits) {
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = static_cast<unsigned>(c - L'0');
    else if (c >= L'a' && c <= L'f') digit = static_cast<unsigned>(c - L'a' + 10);
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

std::optional<std::wstring> TextOfHex(const std::wstring& hex) {
  if (hex.size() % 4 != 0) return std::nullopt;
  std::wstring out;
  for (size_t i = 0; i < hex.size(); i += 4) {
    const auto unit = HexNumber(hex.substr(i, 4));
    if (!unit) return std::nullopt;
    out += static_cast<wchar_t>(*unit);
  }
  return out;
}

std::optional<RegData> DataOfHex(const std::wstring& field) {
  const size_t colon = field.find(L':');
  if (colon == std::wstring::npos || colon == 0 || (field.size() - colon - 1) % 2 != 0) return std::nullopt;
  RegData data;
  for (size_t i = 0; i < colon; ++i)
    if (field[i] < L'0' || field[i] > L'9') return std::nullopt;
  data.type = static_cast<DWORD>(std::wcstoul(field.substr(0, colon).c_str(), nullptr, 10));
  for (size_t i = colon + 1; i < field.size(); i += 2) {
    const auto byte = HexNumber(field.substr(i, 2));
    if (!byte) return std::nullopt;
    data.bytes.push_back(static_cast<BYTE>(*byte));
  }
  return data;
}

std::vector<std::wstring> Fields(const std::wstring& line) {
  std::vector<std::wstring> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find(L'\t', start);
    out.push_back(line.substr(start, tab - start));
    if (tab == std::wstring::npos) return out;
    start = tab + 1;
  }
}

}  // namespace

bool SameName(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

void Journal::Merge(const Journal& later) {
  for (const CreatedKey& key : later.keys) {
    const bool known = std::any_of(keys.begin(), keys.end(), [&](const CreatedKey& k) {
      return k.root == key.root && SameName(k.key, key.key);
    });
    if (!known) keys.push_back(key);
  }
  for (const ValueChange& change : later.values) {
    auto known = std::find_if(values.begin(), values.end(), [&](const ValueChange& v) {
      return v.root == change.root && SameName(v.key, change.key) && SameName(v.name, change.name);
    });
    if (known == values.end()) values.push_back(change);
    else known->after = change.after;
  }
}

RegistrySnapshot RegistrySnapshot::Take(const std::vector<WatchedKey>& others) {
  RegistrySnapshot snapshot;
  std::vector<WatchedKey> watched;
  for (const registration::RegisteredKey& registered : registration::kRegisteredKeys)
    watched.push_back({RootOf(registered.root), Widen(registered.path)});
  watched.insert(watched.end(), others.begin(), others.end());
  for (const WatchedKey& one : watched) {
    const HKEY root = one.root;
    const std::wstring& path = one.key;
    // The key itself and every key above it, from the top.
    for (size_t end = path.find(L'\\');; end = path.find(L'\\', end + 1)) {
      const std::wstring key = path.substr(0, end);
      const bool isWatched = end == std::wstring::npos;
      auto known = std::find_if(snapshot.keys_.begin(), snapshot.keys_.end(), [&](const KeyState& k) {
        return k.root == root && SameName(k.key, key);
      });
      if (known == snapshot.keys_.end()) {
        snapshot.keys_.push_back({root, key, false, false, {}});
        known = snapshot.keys_.end() - 1;
      }
      known->watched = known->watched || isWatched;
      if (end == std::wstring::npos) break;
    }
  }
  for (KeyState& state : snapshot.keys_) {
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(state.root, state.key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) continue;
    state.exists = true;
    if (state.watched) {
      std::vector<std::pair<std::wstring, RegData>> values;
      if (ReadValues(opened, values))
        for (auto& [name, data] : values) state.values.push_back({std::move(name), std::move(data)});
    }
    ::RegCloseKey(opened);
  }
  return snapshot;
}

Journal RegistrySnapshot::ChangesUntil(const RegistrySnapshot& later) const {
  Journal journal;
  // Both snapshots list the same keys in the same order.
  for (size_t i = 0; i < keys_.size() && i < later.keys_.size(); ++i) {
    const KeyState& before = keys_[i];
    const KeyState& after = later.keys_[i];
    if (!before.exists && after.exists) journal.keys.push_back({after.root, after.key});
    for (const NamedData& value : after.values) {
      auto old = std::find_if(before.values.begin(), before.values.end(),
                              [&](const NamedData& v) { return SameName(v.name, value.name); });
      if (old == before.values.end())
        journal.values.push_back({after.root, after.key, value.name, std::nullopt, value.data});
      else if (!(old->data == value.data))
        journal.values.push_back({after.root, after.key, value.name, old->data, value.data});
    }
  }
  return journal;
}

std::wstring ToText(const Journal& journal) {
  std::wstring text;
  for (const CreatedKey& key : journal.keys)
    text += std::wstring(L"key\t") + RootName(key.root) + L"\t" + HexOfText(key.key) + L"\n";
  for (const ValueChange& change : journal.values) {
    text += std::wstring(L"value\t") + RootName(change.root) + L"\t" + HexOfText(change.key) + L"\t" +
            HexOfText(change.name) + L"\t" + (change.before ? HexOfData(*change.before) : L"-") + L"\t" +
            HexOfData(change.after) + L"\n";
  }
  return text;
}

std::optional<Journal> FromText(const std::wstring& text) {
  Journal journal;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::vector<std::wstring> fields = Fields(text.substr(start, end - start));
    start = end + 1;
    if (fields.size() < 3) return std::nullopt;
    const auto root = RootFromName(fields[1]);
    const auto key = TextOfHex(fields[2]);
    if (!root || !key) return std::nullopt;
    if (fields[0] == L"key" && fields.size() == 3) {
      journal.keys.push_back({*root, *key});
    } else if (fields[0] == L"value" && fields.size() == 6) {
      const auto name = TextOfHex(fields[3]);
      const auto after = DataOfHex(fields[5]);
      std::optional<RegData> before;
      if (fields[4] != L"-") {
        before = DataOfHex(fields[4]);
        if (!before) return std::nullopt;
      }
      if (!name || !after) return std::nullopt;
      journal.values.push_back({*root, *key, *name, before, *after});
    } else {
      return std::nullopt;
    }
  }
  return journal;
}

}  // namespace setup
