// The in-memory registry: the POSIX backend's registry and the double that
// tests install in place of the real one. What it shares with the real
// registry is the contract suite; here is what only the double does.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "platform/registry_memory.h"
#include "platform/win_constants.h"
#include "support/registry_contract.h"

namespace {

using platform::InMemoryRegistry;
using platform::kHkeyClassesRoot;
using platform::kHkeyCurrentUser;
using platform::kHkeyLocalMachine;
using platform::RegAccess;
using platform::RegKey;

constexpr const char* kFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";

// A fresh double for each case.
class MemoryBackend {
 public:
  platform::RegistryService& Service() { return registry_; }

 private:
  InMemoryRegistry registry_;
};

}  // namespace

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, RegistryContract, MemoryBackend);
}  // namespace testsupport

namespace {

TEST(InMemoryRegistry, BadHandlesAreRefused) {
  InMemoryRegistry registry;
  uint32_t size = 0;
  EXPECT_EQ(registry.QueryValue(0x4242, "x", nullptr, nullptr, &size), platform::kErrorInvalidHandle);
  EXPECT_EQ(registry.CloseKey(0x4242), platform::kErrorInvalidHandle);
}

TEST(InMemoryRegistry, OpenKeysAreCountedUntilClosed) {
  InMemoryRegistry registry;
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", "C:\\Quillmark\\Common");
  RegKey key = 0;
  EXPECT_EQ(registry.OpenKey(kHkeyCurrentUser, kFolderKey, RegAccess::kRead, key), platform::kErrorFileNotFound);
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
  ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, kFolderKey, RegAccess::kRead, key), 0u);
  EXPECT_EQ(registry.OpenKeyCount(), 1u);
  EXPECT_EQ(registry.CloseKey(key), 0u);
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

TEST(InMemoryRegistry, SeedingAndLookUpIgnoreCase) {
  InMemoryRegistry registry;
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", "x");
  ASSERT_TRUE(registry.Get(kHkeyLocalMachine, "software\\QUILLMARK\\common\\setup\\FOLDER", "VOZOD32").has_value());
  EXPECT_EQ(registry.Get(kHkeyLocalMachine, kFolderKey, "Vozod32")->data, std::string("x\0", 2));
  EXPECT_TRUE(registry.KeyExists(kHkeyLocalMachine, "Software\\Quillmark"));
  EXPECT_FALSE(registry.KeyExists(kHkeyCurrentUser, "Software\\Quillmark"));
}

TEST(InMemoryRegistry, RecordsEveryWriteInOrder) {
  InMemoryRegistry registry;
  RegKey parent = 0, child = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyClassesRoot, ".qpm", parent), 0u);
  ASSERT_EQ(registry.SetValue(parent, "", platform::kRegSz, "QPMFile", 8), 0u);
  ASSERT_EQ(registry.CreateKey(parent, "Shell\\Open", child), 0u);
  const uint32_t flag = 7;
  ASSERT_EQ(registry.SetValue(child, "Flags", platform::kRegDword, &flag, sizeof flag), 0u);
  registry.CloseKey(child);
  registry.CloseKey(parent);

  ASSERT_EQ(registry.Writes().size(), 2u);
  EXPECT_EQ(registry.Writes()[0].root, kHkeyClassesRoot);
  EXPECT_EQ(registry.Writes()[0].key, ".qpm");
  EXPECT_EQ(registry.Writes()[1].key, ".qpm\\Shell\\Open");
  EXPECT_EQ(registry.Writes()[1].name, "Flags");
  EXPECT_EQ(registry.Get(kHkeyClassesRoot, ".qpm\\shell\\open", "flags")->data, std::string("\x07\0\0\0", 4));
}

TEST(InMemoryRegistry, ARootCannotBeWrittenDirectly) {
  InMemoryRegistry registry;
  EXPECT_EQ(registry.SetValue(kHkeyCurrentUser, "v", platform::kRegSz, "x", 2), platform::kErrorAccessDenied);
  EXPECT_TRUE(registry.Writes().empty());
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

TEST(InMemoryRegistry, EnumeratesInNameOrderWithoutRegardToCase) {
  InMemoryRegistry registry;
  for (const char* name : {"Zeta", "alpha", "Beta"}) registry.PutKey(kHkeyLocalMachine, std::string("Software\\List\\") + name);
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(kHkeyLocalMachine, "Software\\List", RegAccess::kRead, key), 0u);
  std::string first, second, third;
  ASSERT_EQ(registry.EnumKey(key, 0, 512, first), 0u);
  ASSERT_EQ(registry.EnumKey(key, 1, 512, second), 0u);
  ASSERT_EQ(registry.EnumKey(key, 2, 512, third), 0u);
  EXPECT_EQ(first + " " + second + " " + third, "alpha Beta Zeta");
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
