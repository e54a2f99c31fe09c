// The real registry under the registry interface: keys are made below
// HKCU\Software\PaperHelperTest and removed again. What it shares with the
// in-memory registry is the contract suite; here is what only the real one
// shows.
#include <gtest/gtest.h>

#include <string>

#include "platform/registry.h"
#include "platform/win32/windows_api.h"
#include "platform/win_constants.h"
#include "support/registry_contract.h"

namespace {

using platform::kHkeyCurrentUser;
using platform::RegAccess;
using platform::RegKey;
using testsupport::kContractKey;

// The real registry, with nothing below the test key before and after a case.
class NativeBackend {
 public:
  NativeBackend() { ::RegDeleteTreeA(HKEY_CURRENT_USER, kContractKey); }
  ~NativeBackend() {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kContractKey);
    HKEY left = nullptr;
    EXPECT_NE(::RegOpenKeyExA(HKEY_CURRENT_USER, kContractKey, 0, KEY_READ, &left), ERROR_SUCCESS);
  }
  NativeBackend(const NativeBackend&) = delete;
  NativeBackend& operator=(const NativeBackend&) = delete;
  platform::RegistryService& Service() { return platform::Registry(); }
};

}  // namespace

namespace testsupport {
INSTANTIATE_TYPED_TEST_SUITE_P(Native, RegistryContract, NativeBackend);
}  // namespace testsupport

namespace {

class NativeRegistryTest : public ::testing::Test {
 protected:
  NativeBackend backend_;
  platform::RegistryService& registry = backend_.Service();
};

TEST_F(NativeRegistryTest, RootsAreThePredefinedKeys) {
  // Writing through the root value and reading through the Win32 constant
  // shows the mapping of the sign-extended predefined handles.
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyCurrentUser, kContractKey, key), 0u);
  ASSERT_EQ(registry.SetValue(key, "Mark", platform::kRegSz, "ok", 3), 0u);
  registry.CloseKey(key);
  char buffer[8] = {};
  DWORD size = sizeof buffer;
  EXPECT_EQ(::RegGetValueA(HKEY_CURRENT_USER, kContractKey, "Mark", RRF_RT_REG_SZ, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_STREQ(buffer, "ok");
  EXPECT_EQ(registry.CloseKey(kHkeyCurrentUser), 0u);  // closing a root is a no-op
  EXPECT_EQ(registry.OpenKey(platform::kHkeyLocalMachine, "Software", RegAccess::kRead, key), 0u);
  registry.CloseKey(key);
}

}  // namespace
