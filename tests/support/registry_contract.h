#pragma once
// What every registry service must do, as the program uses it: the same cases
// run against the in-memory registry natively and against the real registry
// under Wine. A suite instantiates them once, in one file, with a backend:
//
//   struct Backend {
//     Backend();   // nothing below kContractKey of HKCU
//     ~Backend();  // removes what the case left there
//     platform::RegistryService& Service();
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Name, RegistryContract, Backend);
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win_constants.h"

namespace testsupport {

inline constexpr const char* kContractKey = "Software\\PaperHelperTest";

template <typename Backend>
class RegistryContract : public testing::Test {
 protected:
  // A key below the contract key, made with its parents.
  void MakeKey(const std::string& subkey) {
    platform::RegKey key = 0;
    ASSERT_EQ(service_.CreateKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\" + subkey, key), 0u);
    service_.CloseKey(key);
  }

  Backend backend_;
  platform::RegistryService& service_ = backend_.Service();
};

TYPED_TEST_SUITE_P(RegistryContract);

TYPED_TEST_P(RegistryContract, WritesAndReadsBackWithSizes) {
  platform::RegistryService& registry = this->service_;
  platform::RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\Folder", key), 0u);
  const std::string folder = "C:\\Quillmark\\表示";  // a trail byte 0x5C inside
  const uint32_t folderSize = static_cast<uint32_t>(folder.size() + 1);
  ASSERT_EQ(registry.SetValue(key, "Vozod32", platform::kRegSz, folder.c_str(), folderSize), 0u);
  const uint32_t number = 0x01020304;
  ASSERT_EQ(registry.SetValue(key, "", platform::kRegDword, &number, sizeof number), 0u);
  ASSERT_EQ(registry.CloseKey(key), 0u);

  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\Folder",
                             platform::RegAccess::kRead, key),
            0u);
  uint32_t type = 0, size = 0;
  ASSERT_EQ(registry.QueryValue(key, "Vozod32", &type, nullptr, &size), 0u);
  EXPECT_EQ(type, platform::kRegSz);
  EXPECT_EQ(size, folderSize);  // the text and its terminating zero

  std::vector<char> small(4);
  uint32_t smallSize = static_cast<uint32_t>(small.size());
  EXPECT_EQ(registry.QueryValue(key, "Vozod32", nullptr, small.data(), &smallSize), platform::kErrorMoreData);
  EXPECT_EQ(smallSize, folderSize);

  std::vector<char> buffer(64);
  uint32_t bufferSize = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(registry.QueryValue(key, "Vozod32", nullptr, buffer.data(), &bufferSize), 0u);
  EXPECT_EQ(bufferSize, folderSize);
  EXPECT_EQ(std::string(buffer.data()), folder);

  uint32_t read = 0;
  size = sizeof read;
  ASSERT_EQ(registry.QueryValue(key, "", &type, &read, &size), 0u);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(read, number);

  EXPECT_EQ(registry.QueryValue(key, "Stikora", nullptr, nullptr, &size), platform::kErrorFileNotFound);
  EXPECT_EQ(registry.CloseKey(key), 0u);
}

TYPED_TEST_P(RegistryContract, NamesCompareWithoutRegardToCase) {
  platform::RegistryService& registry = this->service_;
  platform::RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\Setup\\Folder", key), 0u);
  ASSERT_EQ(registry.SetValue(key, "Vozod32", platform::kRegSz, "x", 2), 0u);
  registry.CloseKey(key);

  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, "SOFTWARE\\paperhelpertest\\SETUP\\folder",
                             platform::RegAccess::kRead, key),
            0u);
  char value[4] = {};
  uint32_t size = sizeof value;
  ASSERT_EQ(registry.QueryValue(key, "VOZOD32", nullptr, value, &size), 0u);
  EXPECT_EQ(std::string(value, size), std::string("x\0", 2));
  registry.CloseKey(key);
}

TYPED_TEST_P(RegistryContract, CreatesNestedKeysThroughHandles) {
  platform::RegistryService& registry = this->service_;
  platform::RegKey parent = 0, child = 0;
  ASSERT_EQ(registry.CreateKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\.qpm", parent), 0u);
  ASSERT_EQ(registry.CreateKey(parent, "Shell\\Open", child), 0u);
  const uint32_t flag = 7;
  ASSERT_EQ(registry.SetValue(child, "Flags", platform::kRegDword, &flag, sizeof flag), 0u);
  EXPECT_EQ(registry.CloseKey(child), 0u);
  EXPECT_EQ(registry.CloseKey(parent), 0u);

  platform::RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\.qpm\\shell\\open",
                             platform::RegAccess::kRead, key),
            0u);
  uint32_t type = 0, read = 0, size = sizeof read;
  ASSERT_EQ(registry.QueryValue(key, "flags", &type, &read, &size), 0u);
  EXPECT_EQ(type, platform::kRegDword);
  EXPECT_EQ(read, flag);
  registry.CloseKey(key);
}

TYPED_TEST_P(RegistryContract, KeysOpenedForReadingRefuseWrites) {
  platform::RegistryService& registry = this->service_;
  this->MakeKey("A");
  platform::RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\A",
                             platform::RegAccess::kRead, key),
            0u);
  EXPECT_EQ(registry.SetValue(key, "v", platform::kRegSz, "x", 2), platform::kErrorAccessDenied);
  registry.CloseKey(key);
  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\A",
                             platform::RegAccess::kAll, key),
            0u);
  uint32_t size = 0;
  EXPECT_EQ(registry.QueryValue(key, "v", nullptr, nullptr, &size), platform::kErrorFileNotFound);
  registry.CloseKey(key);
}

TYPED_TEST_P(RegistryContract, MissingKeysAreNotFound) {
  platform::RegKey key = 0;
  EXPECT_EQ(this->service_.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\Missing",
                                   platform::RegAccess::kRead, key),
            platform::kErrorFileNotFound);
}

TYPED_TEST_P(RegistryContract, EnumeratesSubKeysUntilNoMoreItems) {
  platform::RegistryService& registry = this->service_;
  for (const char* name : {"List\\Zeta", "List\\alpha", "List\\Beta", "One\\alpha"}) this->MakeKey(name);
  platform::RegKey key = 0;
  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\List",
                             platform::RegAccess::kRead, key),
            0u);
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
  registry.CloseKey(key);

  // A name needs its length and its terminator.
  ASSERT_EQ(registry.OpenKey(platform::kHkeyCurrentUser, std::string(kContractKey) + "\\One",
                             platform::RegAccess::kRead, key),
            0u);
  EXPECT_EQ(registry.EnumKey(key, 0, 5, name), platform::kErrorMoreData);
  ASSERT_EQ(registry.EnumKey(key, 0, 6, name), 0u);
  EXPECT_EQ(name, "alpha");
  registry.CloseKey(key);
}

REGISTER_TYPED_TEST_SUITE_P(RegistryContract, WritesAndReadsBackWithSizes, NamesCompareWithoutRegardToCase,
                            CreatesNestedKeysThroughHandles, KeysOpenedForReadingRefuseWrites,
                            MissingKeysAreNotFound, EnumeratesSubKeysUntilNoMoreItems);

}  // namespace testsupport
