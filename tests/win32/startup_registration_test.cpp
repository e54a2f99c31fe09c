// The file-type registration against the real registry: every value read
// back with the registry API after the run; the keys are removed before and
// after each case.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "registration/file_type_registration.h"

namespace {

constexpr const char* kFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kNetscapeEntry =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NetscapeNavigator 4.79 (ja)";
constexpr const char* kMimeKey = "MIME\\Database\\Content Type\\application/x-qm-download-paper";
constexpr const char* kFetchwellKey = "SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\application/x-qm-download-paper";
constexpr const char* kViewersKey = "Software\\Netscape\\Netscape Navigator\\Viewers";
constexpr const char* kSuffixesKey = "Software\\Netscape\\Netscape Navigator\\Suffixes";
constexpr const char* kMime = "application/x-qm-download-paper";

struct Value {
  HKEY root;
  std::string key;
  std::string name;
  DWORD type;
  std::string data;
};

std::string Sz(const std::string& text) { return text + '\0'; }

std::vector<Value> ExpectedValues(const std::string& program) {
  return {
      {HKEY_CLASSES_ROOT, kMimeKey, "Extension", REG_SZ, Sz(".qpm")},
      {HKEY_CLASSES_ROOT, ".qpm", "", REG_SZ, Sz("qpmfile")},
      {HKEY_CLASSES_ROOT, ".qpm", "Content Type", REG_SZ, Sz(kMime)},
      {HKEY_CLASSES_ROOT, "qpmfile", "", REG_SZ, Sz("QM用紙情報ダウンロード用ファイル")},
      {HKEY_CLASSES_ROOT, "qpmfile", "EditFlags", REG_BINARY, std::string("\x00\x00\x01\x00", 4)},
      {HKEY_CLASSES_ROOT, "qpmfile\\shell\\open\\command", "", REG_SZ, Sz("\"" + program + "\" \"%1\"")},
      {HKEY_CURRENT_USER, kFetchwellKey, "Action", REG_DWORD, std::string("\x01\x00\x00\x00", 4)},
      {HKEY_CURRENT_USER, kFetchwellKey, "Application", REG_SZ, Sz(program)},
      {HKEY_CURRENT_USER, kFetchwellKey, "Extensions", REG_SZ, Sz("qpm")},
      {HKEY_CURRENT_USER, kFetchwellKey, "ProgID", REG_SZ, std::string(1, '\0')},
      {HKEY_CURRENT_USER, kViewersKey, kMime, REG_SZ, Sz(program)},
      {HKEY_CURRENT_USER, kSuffixesKey, kMime, REG_SZ, Sz("qpm")},
  };
}

// The value's type and bytes, or nullopt when it does not exist.
std::optional<std::pair<DWORD, std::string>> ReadValue(HKEY root, const std::string& key, const std::string& name) {
  HKEY opened = nullptr;
  if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0;
  DWORD size = 0;
  std::optional<std::pair<DWORD, std::string>> out;
  if (::RegQueryValueExA(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::string data(size, '\0');
    if (::RegQueryValueExA(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) ==
        ERROR_SUCCESS)
      out = std::make_pair(type, data.substr(0, size));
  }
  ::RegCloseKey(opened);
  return out;
}

void PutString(HKEY root, const std::string& key, const std::string& name, const std::string& text) {
  HKEY created = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExA(created, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
  ::RegCloseKey(created);
}

class StartupRegistration : public testing::Test {
 protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  static void Clean() {
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, kMimeKey);
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, ".qpm");
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "qpmfile");
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Quillmark\\Fetchwell");
    ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Netscape");
    DeleteNetscapeUninstallEntries();
    HKEY folder = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFolderKey, 0, KEY_ALL_ACCESS, &folder) == ERROR_SUCCESS) {
      ::RegDeleteValueA(folder, "VOZOD32");
      ::RegCloseKey(folder);
    }
  }
  // Every uninstall entry that would mark Netscape Navigator as installed.
  static void DeleteNetscapeUninstallEntries() {
    HKEY uninstall = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS, &uninstall) != ERROR_SUCCESS) return;
    std::vector<std::string> names;
    char name[512];
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      if (::RegEnumKeyExA(uninstall, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (std::string(name, length).rfind("NetscapeNavigator", 0) == 0) names.emplace_back(name, length);
    }
    for (const std::string& n : names) ::RegDeleteTreeA(uninstall, n.c_str());
    ::RegCloseKey(uninstall);
  }
  void ExpectValues(const std::vector<Value>& values) {
    for (const Value& v : values) {
      SCOPED_TRACE(v.key + " [" + v.name + "]");
      const auto actual = ReadValue(v.root, v.key, v.name);
      ASSERT_TRUE(actual.has_value());
      EXPECT_EQ(actual->first, v.type);
      EXPECT_EQ(actual->second, v.data);
    }
  }
  // TYPE0, TYPE1, ... as long as they exist.
  std::vector<std::string> TypeList() {
    std::vector<std::string> out;
    for (int n = 0;; ++n) {
      const auto value = ReadValue(HKEY_CURRENT_USER, kViewersKey, "TYPE" + std::to_string(n));
      if (!value) return out;
      out.push_back(value->second.substr(0, value->second.find('\0')));
    }
  }
};

TEST_F(StartupRegistration, WritesEveryEntryAndRepeatsSafely) {
  PutString(HKEY_LOCAL_MACHINE, kFolderKey, "VOZOD32", "C:\\Quillmark\\Common\\");
  PutString(HKEY_LOCAL_MACHINE, kNetscapeEntry, "DisplayName", "Netscape Navigator");
  PutString(HKEY_CURRENT_USER, kViewersKey, "TYPE0", "application/pdf");
  PutString(HKEY_CURRENT_USER, kViewersKey, "TYPE1", "text/x-other");
  registration::RegisterPackageFileType();
  ExpectValues(ExpectedValues("C:\\Quillmark\\Common\\\\VURIDEDE.EXE"));
  EXPECT_EQ(TypeList(), (std::vector<std::string>{"application/pdf", "text/x-other", kMime}));
  registration::RegisterPackageFileType();
  ExpectValues(ExpectedValues("C:\\Quillmark\\Common\\\\VURIDEDE.EXE"));
  EXPECT_EQ(TypeList(), (std::vector<std::string>{"application/pdf", "text/x-other", kMime}));
}

TEST_F(StartupRegistration, WithoutTheFolderValueOnlyTheClassesAreWritten) {
  PutString(HKEY_LOCAL_MACHINE, kNetscapeEntry, "DisplayName", "Netscape Navigator");
  registration::RegisterPackageFileType();
  const std::vector<Value> all = ExpectedValues("");
  ExpectValues(std::vector<Value>(all.begin(), all.begin() + 5));
  EXPECT_FALSE(ReadValue(HKEY_CLASSES_ROOT, "qpmfile\\shell\\open\\command", ""));
  HKEY command = nullptr;
  EXPECT_EQ(::RegOpenKeyExA(HKEY_CLASSES_ROOT, "qpmfile\\shell\\open\\command", 0, KEY_READ, &command),
            ERROR_SUCCESS)
      << "the command key is created all the same";
  if (command) ::RegCloseKey(command);
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kFetchwellKey, "Action"));
  EXPECT_FALSE(ReadValue(HKEY_CURRENT_USER, kViewersKey, kMime));
}

TEST_F(StartupRegistration, WithoutNetscapeItsEntriesAreSkipped) {
  PutString(HKEY_LOCAL_MACHINE, kFolderKey, "VOZOD32", "C:\\Q");
  registration::RegisterPackageFileType();
  const std::vector<Value> all = ExpectedValues("C:\\Q\\VURIDEDE.EXE");
  ExpectValues(std::vector<Value>(all.begin(), all.begin() + 10));
  HKEY netscape = nullptr;
  EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Netscape", 0, KEY_READ, &netscape), ERROR_SUCCESS);
}

// The installer undoes the registration from records of these keys: a value
// written outside them would stay behind after the program's removal.
TEST_F(StartupRegistration, EveryKeyWrittenToIsListedForTheInstaller) {
  for (const Value& v : ExpectedValues("C:\\Q\\VURIDEDE.EXE")) {
    const bool listed = std::any_of(std::begin(registration::kRegisteredKeys), std::end(registration::kRegisteredKeys),
                                    [&](const registration::RegisteredKey& listedKey) {
                                      return listedKey.root == reinterpret_cast<platform::RegKey>(v.root) &&
                                             ::lstrcmpiA(listedKey.path, v.key.c_str()) == 0;
                                    });
    EXPECT_TRUE(listed) << v.key;
  }
}

}  // namespace
