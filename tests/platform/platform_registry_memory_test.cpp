// The in-memory registry: the POSIX backend's registry and the double that
// tests install in place of the real one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/registry_memory.h"
#include "platform/win_constants.h"

namespace {

using platform::InMemoryRegistry;
using platform::kHkeyClassesRoot;
using platform::kHkeyCurrentUser;
using platform::kHkeyLocalMachine;
using platform::RegAccess;
using platform::RegKey;

constexpr const char* kFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";

std::string QueryString(InMemoryRegistry& registry, RegKey key, const std::string& name) {
  uint32_t size = 0;
  if (registry.QueryValue(key, name, nullptr, nullptr, &size) != 0) return "<missing>";
  std::string data(size, '\0');
  if (registry.QueryValue(key, name, nullptr, data.data(), &size) != 0) return "<unreadable>";
  data.resize(size);
  return data;
}

TEST(InMemoryRegistry, OpenQueryAndSizes) {
  InMemoryRegistry registry;
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", "C:\\Quillmark\\Common");
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, kFolderKey, RegAccess::kRead, key), 0u);

  uint32_t type = 0, size = 0;
  ASSERT_EQ(registry.QueryValue(key, "Vozod32", &type, nullptr, &size), 0u);
  EXPECT_EQ(type, platform::kRegSz);
  EXPECT_EQ(size, 20u);  // the text and its terminating zero

  char small[8] = {};
  uint32_t smallSize = sizeof small;
  EXPECT_EQ(registry.QueryValue(key, "Vozod32", nullptr, small, &smallSize), platform::kErrorMoreData);
  EXPECT_EQ(smallSize, 20u);

  char buffer[32] = {};
  uint32_t bufferSize = sizeof buffer;
  ASSERT_EQ(registry.QueryValue(key, "Vozod32", nullptr, buffer, &bufferSize), 0u);
  EXPECT_EQ(bufferSize, 20u);
  EXPECT_STREQ(buffer, "C:\\Quillmark\\Common");

  EXPECT_EQ(registry.QueryValue(key, "Stikora", nullptr, nullptr, &size), platform::kErrorFileNotFound);
  EXPECT_EQ(registry.CloseKey(key), 0u);
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

TEST(InMemoryRegistry, MissingKeysAndBadHandles) {
  InMemoryRegistry registry;
  RegKey key = 0;
  EXPECT_EQ(registry.OpenKey(kHkeyLocalMachine, kFolderKey, RegAccess::kRead, key), platform::kErrorFileNotFound);
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
  uint32_t size = 0;
  EXPECT_EQ(registry.QueryValue(0x4242, "x", nullptr, nullptr, &size), platform::kErrorInvalidHandle);
  EXPECT_EQ(registry.CloseKey(0x4242), platform::kErrorInvalidHandle);
}

TEST(InMemoryRegistry, NamesCompareWithoutRegardToCase) {
  InMemoryRegistry registry;
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", "x");
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, "software\\QUILLMARK\\common\\setup\\FOLDER", RegAccess::kRead, key),
            0u);
  EXPECT_EQ(QueryString(registry, key, "VOZOD32"), std::string("x\0", 2));
  registry.CloseKey(key);
  EXPECT_TRUE(registry.KeyExists(kHkeyLocalMachine, "Software\\Quillmark"));
  EXPECT_FALSE(registry.KeyExists(kHkeyCurrentUser, "Software\\Quillmark"));
}

TEST(InMemoryRegistry, CreateSetAndReadBackThroughNestedHandles) {
  InMemoryRegistry registry;
  RegKey parent = 0, child = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyClassesRoot, ".qpm", parent), 0u);
  ASSERT_EQ(registry.SetValue(parent, "", platform::kRegSz, "QPMFile", 8), 0u);
  ASSERT_EQ(registry.CreateKey(parent, "Shell\\Open", child), 0u);
  const uint32_t flag = 7;
  ASSERT_EQ(registry.SetValue(child, "Flags", platform::kRegDword, &flag, sizeof flag), 0u);
  EXPECT_EQ(registry.CloseKey(child), 0u);
  EXPECT_EQ(registry.CloseKey(parent), 0u);

  ASSERT_TRUE(registry.Get(kHkeyClassesRoot, ".qpm", "").has_value());
  EXPECT_EQ(registry.Get(kHkeyClassesRoot, ".qpm", "")->data, std::string("QPMFile\0", 8));
  const auto flags = registry.Get(kHkeyClassesRoot, ".qpm\\shell\\open", "flags");
  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ(flags->type, platform::kRegDword);
  EXPECT_EQ(flags->data, std::string("\x07\0\0\0", 4));

  ASSERT_EQ(registry.Writes().size(), 2u);
  EXPECT_EQ(registry.Writes()[0].root, kHkeyClassesRoot);
  EXPECT_EQ(registry.Writes()[0].key, ".qpm");
  EXPECT_EQ(registry.Writes()[1].key, ".qpm\\Shell\\Open");
  EXPECT_EQ(registry.Writes()[1].name, "Flags");
}

TEST(InMemoryRegistry, KeysOpenedForReadingRefuseWrites) {
  InMemoryRegistry registry;
  registry.PutKey(kHkeyCurrentUser, "Software\\A");
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(kHkeyCurrentUser, "Software\\A", RegAccess::kRead, key), 0u);
  EXPECT_EQ(registry.SetValue(key, "v", platform::kRegSz, "x", 2), platform::kErrorAccessDenied);
  EXPECT_EQ(registry.SetValue(kHkeyCurrentUser, "v", platform::kRegSz, "x", 2), platform::kErrorAccessDenied);
  EXPECT_TRUE(registry.Writes().empty());
  registry.CloseKey(key);
}

TEST(InMemoryRegistry, DenyWritesUnderOneRoot) {
  InMemoryRegistry registry;
  registry.PutKey(kHkeyLocalMachine, "Software\\A");
  registry.DenyWritesUnder(kHkeyLocalMachine);
  RegKey key = 0;
  EXPECT_EQ(registry.CreateKey(kHkeyLocalMachine, "Software\\B", key), platform::kErrorAccessDenied);
  EXPECT_EQ(registry.OpenKey(kHkeyLocalMachine, "Software\\A", RegAccess::kAll, key), platform::kErrorAccessDenied);
  EXPECT_FALSE(registry.KeyExists(kHkeyLocalMachine, "Software\\B"));
  ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, "Software\\A", RegAccess::kRead, key), 0u);
  registry.CloseKey(key);
  // Other roots stay writable.
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, "Software\\B", key), 0u);
  EXPECT_EQ(registry.SetValue(key, "v", platform::kRegSz, "x", 2), 0u);
  registry.CloseKey(key);
}

TEST(InMemoryRegistry, EnumeratesSubKeysUntilNoMoreItems) {
  InMemoryRegistry registry;
  const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  for (const char* name : {"Zeta", "alpha", "Beta"}) registry.PutKey(kHkeyLocalMachine, std::string(kUninstall) + "\\" + name);
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, kUninstall, RegAccess::kRead, key), 0u);
  std::vector<std::string> names;
  std::string name;
  uint32_t index = 0;
  while (registry.EnumKey(key, index, 512, name) == 0) {
    names.push_back(name);
    ++index;
  }
  EXPECT_EQ(registry.EnumKey(key, index, 512, name), platform::kErrorNoMoreItems);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
  EXPECT_EQ(registry.EnumKey(key, 0, 5, name), platform::kErrorMoreData);  // "alpha" needs 6 bytes
  EXPECT_EQ(registry.EnumKey(key, 0, 6, name), 0u);
  registry.CloseKey(key);
}

TEST(RegistryService, InstalledDoubleReplacesTheBackend) {
  InMemoryRegistry registry;
  platform::SetRegistryService(&registry);
  EXPECT_EQ(&platform::Registry(), &registry);
  platform::SetRegistryService(nullptr);
  EXPECT_NE(&platform::Registry(), &registry);
}

}  // namespace
