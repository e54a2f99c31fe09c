#pragma once
// What runs of the file-type registration changed in the registry, worked out
// from the registered keys as they were before and after each run: the values
// it added, the values it replaced (with what they held before) and the keys
// it created. Removing the program takes away exactly that.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace setup {

// A value's registry type and bytes.
struct RegData {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool operator==(const RegData&) const = default;
};

// A value that the registration wrote: what it held before (nothing when it
// did not exist) and what the registration left in it.
struct ValueChange {
  HKEY root = nullptr;
  std::wstring key;
  std::wstring name;
  std::optional<RegData> before;
  RegData after;
};

struct CreatedKey {
  HKEY root = nullptr;
  std::wstring key;
};

struct Journal {
  std::vector<CreatedKey> keys;
  std::vector<ValueChange> values;

  bool Empty() const { return keys.empty() && values.empty(); }
  // Adds what a later run changed. What this journal records already keeps
  // its state from before the first run, and takes the later run's contents.
  void Merge(const Journal& later);
};

// A key whose values a snapshot records, beside the registered ones.
struct WatchedKey {
  HKEY root = nullptr;
  std::wstring key;
};

// The registered keys (and any others asked for) and every key above them:
// which of them exist, and the values of the registered and asked-for keys.
class RegistrySnapshot {
 public:
  static RegistrySnapshot Take(const std::vector<WatchedKey>& others = {});
  // What changed between this snapshot and a later one.
  Journal ChangesUntil(const RegistrySnapshot& later) const;

 private:
  struct NamedData {
    std::wstring name;
    RegData data;
  };
  struct KeyState {
    HKEY root = nullptr;
    std::wstring key;
    bool watched = false;  // one whose values are recorded (not only a key above one)
    bool exists = false;
    std::vector<NamedData> values;
  };
  std::vector<KeyState> keys_;
};

// Registry names compare without regard to case.
bool SameName(const std::wstring& a, const std::wstring& b);

// The journal as one line per entry, for keeping in the registry.
std::wstring ToText(const Journal& journal);
// Nothing for a text that is not a journal.
std::optional<Journal> FromText(const std::wstring& text);

}  // namespace setup
