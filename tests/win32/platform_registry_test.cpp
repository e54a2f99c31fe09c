// The real registry under the registry interface: keys are made below
// HKCU\Software\PaperHelperTest and removed again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win32/windows_api.h"
#include "platform/win_constants.h"

namespace {

using platform::kHkeyCurrentUser;
using platform::RegAccess;
using platform::RegKey;

constexpr const char* kTestKey = "Software\\PaperHelperTest";

class NativeRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey); }
  void TearDown() override {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kTestKey);
    HKEY left = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, kTestKey, 0, KEY_READ, &left), ERROR_SUCCESS);
  }
  platform::RegistryService& registry = platform::Registry();
};

TEST_F(NativeRegistryTest, WriteThenReadBack) {
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, std::string(kTestKey) + "\\Folder", key), 0u);
  const std::string folder = "C:\\Quillmark\\表示";  // a trail byte 0x5C inside
  ASSERT_EQ(registry.SetValue(key, "Vozod32", platform::kRegSz, folder.c_str(),
                              static_cast<uint32_t>(folder.size() + 1)),
            0u);
  const uint32_t number = 0x01020304;
  ASSERT_EQ(registry.SetValue(key, "", platform::kRegDword, &number, sizeof number), 0u);
  ASSERT_EQ(registry.CloseKey(key), 0u);

  ASSERT_EQ(registry.OpenKey(kHkeyCurrentUser, "SOFTWARE\\paperhelpertest\\FOLDER", RegAccess::kRead, key), 0u);
  uint32_t type = 0, size = 0;
  ASSERT_EQ(registry.QueryValue(key, "VOZOD32", &type, nullptr, &size), 0u);
  EXPECT_EQ(type, platform::kRegSz);
  EXPECT_EQ(size, folder.size() + 1);

  std::vector<char> small(4);
  uint32_t smallSize = static_cast<uint32_t>(small.size());
  EXPECT_EQ(registry.QueryValue(key, "Vozod32", nullptr, small.data(), &smallSize), platform::kErrorMoreData);

  std::vector<char> buffer(size);
  ASSERT_EQ(registry.QueryValue(key, "Vozod32", nullptr, buffer.data(), &size), 0u);
  EXPECT_EQ(std::string(buffer.data()), folder);

  uint32_t read = 0;
  size = sizeof read;
  ASSERT_EQ(registry.QueryValue(key, "", &type, &read, &size), 0u);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(read, number);

  EXPECT_EQ(registry.QueryValue(key, "Stikora", nullptr, nullptr, &size), platform::kErrorFileNotFound);
  EXPECT_EQ(registry.SetValue(key, "x", platform::kRegSz, "x", 2), platform::kErrorAccessDenied);  // read access
  EXPECT_EQ(registry.CloseKey(key), 0u);
}

TEST_F(NativeRegistryTest, MissingKeyAndEnumeration) {
  RegKey key = 0;
  EXPECT_EQ(registry.OpenKey(kHkeyCurrentUser, kTestKey, RegAccess::kRead, key), platform::kErrorFileNotFound);

  for (const char* name : {"Zeta", "alpha", "Beta"}) {
    RegKey child = 0;
    ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, std::string(kTestKey) + "\\" + name, child), 0u);
    registry.CloseKey(child);
  }
  ASSERT_EQ(registry.OpenKey(kHkeyCurrentUser, kTestKey, RegAccess::kAll, key), 0u);
  std::vector<std::string> names;
  std::string name;
  uint32_t index = 0;
  while (registry.EnumKey(key, index, 512, name) == 0) {
    names.push_back(name);
    ++index;
  }
  EXPECT_EQ(registry.EnumKey(key, index, 512, name), platform::kErrorNoMoreItems);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Zeta", "alpha"}));
  EXPECT_EQ(registry.EnumKey(key, 0, 2, name), platform::kErrorMoreData);
  registry.CloseKey(key);
}

TEST_F(NativeRegistryTest, RootsAreThePredefinedKeys) {
  // Writing through the root value and reading through the Win32 constant
  // shows the mapping of the sign-extended predefined handles.
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, kTestKey, key), 0u);
  ASSERT_EQ(registry.SetValue(key, "Mark", platform::kRegSz, "ok", 3), 0u);
  registry.CloseKey(key);
  char buffer[8] = {};
  DWORD size = sizeof buffer;
  EXPECT_EQ(::RegGetValueA(HKEY_CURRENT_USER, kTestKey, "Mark", RRF_RT_REG_SZ, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "ok");
  EXPECT_EQ(registry.CloseKey(kHkeyCurrentUser), 0u);  // closing a root is a no-op
  EXPECT_EQ(registry.OpenKey(platform::kHkeyLocalMachine, "Software", RegAccess::kRead, key), 0u);
  registry.CloseKey(key);
}

}  // namespace
