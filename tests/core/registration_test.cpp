#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/registry_memory.h"
#include "platform/win_constants.h"
#include "registration/file_type_registration.h"
#include "registration/registry_values.h"

namespace {

using platform::kHkeyClassesRoot;
using platform::kHkeyCurrentUser;
using platform::kHkeyLocalMachine;
using platform::kRegBinary;
using platform::kRegDword;
using platform::kRegSz;

constexpr const char* kFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kMime = "application/x-qm-download-paper";
constexpr const char* kFetchwellKey = "SOFTWARE\\Quillmark\\Fetchwell\\2.0\\Types\\application/x-qm-download-paper";
constexpr const char* kViewersKey = "Software\\Netscape\\Netscape Navigator\\Viewers";
constexpr const char* kSuffixesKey = "Software\\Netscape\\Netscape Navigator\\Suffixes";

std::string Sz(const std::string& text) { return text + '\0'; }

struct Expected {
  platform::RegKey root;
  std::string key;
  std::string name;
  uint32_t type;
  std::string data;
};

std::vector<Expected> AllThirteenWrites(const std::string& programPath, const std::string& typeName) {
  return {
      {kHkeyClassesRoot, "MIME\\Database\\Content Type\\application/x-qm-download-paper", "Extension", kRegSz,
       Sz(".qpm")},
      {kHkeyClassesRoot, ".qpm", "", kRegSz, Sz("qpmfile")},
      {kHkeyClassesRoot, ".qpm", "Content Type", kRegSz, Sz(kMime)},
      {kHkeyClassesRoot, "qpmfile", "", kRegSz, Sz("QM用紙情報ダウンロード用ファイル")},
      {kHkeyClassesRoot, "qpmfile", "EditFlags", kRegBinary, std::string("\x00\x00\x01\x00", 4)},
      {kHkeyClassesRoot, "qpmfile\\shell\\open\\command", "", kRegSz, Sz("\"" + programPath + "\" \"%1\"")},
      {kHkeyCurrentUser, kFetchwellKey, "Action", kRegDword, std::string("\x01\x00\x00\x00", 4)},
      {kHkeyCurrentUser, kFetchwellKey, "Application", kRegSz, Sz(programPath)},
      {kHkeyCurrentUser, kFetchwellKey, "Extensions", kRegSz, Sz("qpm")},
      {kHkeyCurrentUser, kFetchwellKey, "ProgID", kRegSz, std::string(1, '\0')},
      {kHkeyCurrentUser, kViewersKey, kMime, kRegSz, Sz(programPath)},
      {kHkeyCurrentUser, kViewersKey, typeName, kRegSz, Sz(kMime)},
      {kHkeyCurrentUser, kSuffixesKey, kMime, kRegSz, Sz("qpm")},
  };
}

// Writes as "root key [name]" lines, so a mismatch shows which write differs.
std::vector<std::string> Describe(const std::vector<Expected>& writes) {
  std::vector<std::string> out;
  for (const Expected& w : writes)
    out.push_back(std::to_string(w.root) + " " + w.key + " [" + w.name + "] " + std::to_string(w.type) + " " +
                  w.data);
  return out;
}

std::vector<std::string> Describe(const std::vector<platform::RegWrite>& writes) {
  std::vector<Expected> converted;
  for (const platform::RegWrite& w : writes) converted.push_back({w.root, w.key, w.name, w.value.type, w.value.data});
  return Describe(converted);
}

// An in-memory registry whose SetValue fails for one value name.
class RegistryFailingValue : public platform::InMemoryRegistry {
 public:
  std::optional<std::string> failingName;
  uint32_t SetValue(platform::RegKey key, const std::string& name, uint32_t type, const void* data,
                    uint32_t size) override {
    if (failingName && name == *failingName) return platform::kErrorAccessDenied;
    return InMemoryRegistry::SetValue(key, name, type, data, size);
  }
};

class Registration : public testing::Test {
 protected:
  void SetUp() override { platform::SetRegistryService(&registry); }
  void TearDown() override { EXPECT_EQ(registry.OpenKeyCount(), 0u) << "every key is closed"; }
  void InstallShared(const std::string& folder) { registry.PutString(kHkeyLocalMachine, kFolderKey, "VOZOD32", folder); }
  void InstallNetscape(const std::string& entry = "NetscapeNavigator 4.79 (ja)") {
    registry.PutKey(kHkeyLocalMachine, std::string(kUninstallKey) + "\\" + entry);
  }
  std::vector<Expected> First(size_t n, const std::vector<Expected>& all) {
    return std::vector<Expected>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
  }

  RegistryFailingValue registry;
};

TEST_F(Registration, WritesAllThirteenValuesInOrder) {
  InstallShared("C:\\Program Files\\Quillmark\\Common");
  registry.PutKey(kHkeyLocalMachine, std::string(kUninstallKey) + "\\Adobe Reader");
  InstallNetscape();
  registration::RegisterPackageFileType();
  EXPECT_EQ(Describe(registry.Writes()),
            Describe(AllThirteenWrites("C:\\Program Files\\Quillmark\\Common\\VURIDEDE.EXE", "TYPE0")));
}

TEST_F(Registration, SharedFolderEndingInBackslashGivesADoubledOne) {
  InstallShared("C:\\Common\\");
  InstallNetscape();
  registration::RegisterPackageFileType();
  EXPECT_EQ(Describe(registry.Writes()), Describe(AllThirteenWrites("C:\\Common\\\\VURIDEDE.EXE", "TYPE0")));
}

TEST_F(Registration, WithoutTheFolderValueOnlyTheClassesAreWritten) {
  InstallNetscape();
  registration::RegisterPackageFileType();
  EXPECT_EQ(Describe(registry.Writes()), Describe(First(5, AllThirteenWrites("", "TYPE0"))));
  EXPECT_TRUE(registry.KeyExists(kHkeyClassesRoot, "qpmfile\\shell\\open\\command"));
  EXPECT_FALSE(registry.KeyExists(kHkeyCurrentUser, "SOFTWARE\\Quillmark"));
  EXPECT_FALSE(registry.KeyExists(kHkeyCurrentUser, "Software\\Netscape"));
}

struct NetscapeCase {
  const char* name;
  std::optional<std::string> uninstallEntry;  // nullopt: no uninstall key at all
  bool installed;
};

class NetscapeDetection : public Registration, public testing::WithParamInterface<NetscapeCase> {};

TEST_P(NetscapeDetection, OnlyAnEntryBeginningWithTheExactPrefixCounts) {
  InstallShared("C:\\Common");
  if (GetParam().uninstallEntry) InstallNetscape(*GetParam().uninstallEntry);
  registration::RegisterPackageFileType();
  const std::vector<Expected> all = AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE0");
  EXPECT_EQ(Describe(registry.Writes()), Describe(GetParam().installed ? all : First(10, all)));
  EXPECT_EQ(registration::RegisterNetscapeHelper("qpm"), registration::WriteResult::kWritten)
      << "installed or not, the helper succeeds";
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NetscapeDetection,
    testing::Values(NetscapeCase{"NoUninstallKey", std::nullopt, false},
                    NetscapeCase{"ExactPrefix", "NetscapeNavigator", true},
                    NetscapeCase{"PrefixWithVersion", "NetscapeNavigator 4.7", true},
                    NetscapeCase{"OtherCase", "netscapenavigator 4.7", false},
                    NetscapeCase{"WithSpace", "Netscape Navigator 4.7", false},
                    NetscapeCase{"ShorterName", "NetscapeNavig", false},
                    NetscapeCase{"Communicator", "Netscape Communicator", false}),
    [](const testing::TestParamInfo<NetscapeCase>& param) { return std::string(param.param.name); });

TEST_F(Registration, MimeTypeTakesTheFirstFreeTypeIndex) {
  InstallShared("C:\\Common");
  InstallNetscape();
  registry.PutString(kHkeyCurrentUser, kViewersKey, "TYPE0", "application/pdf");
  registry.PutString(kHkeyCurrentUser, kViewersKey, "TYPE1", std::string(600, 'x'));  // longer than the buffer
  registry.PutString(kHkeyCurrentUser, kViewersKey, "TYPE3", "text/x-other");
  registration::RegisterPackageFileType();
  EXPECT_EQ(Describe(registry.Writes()), Describe(AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE2")));
  EXPECT_EQ(registry.Get(kHkeyCurrentUser, kViewersKey, "TYPE0")->data, Sz("application/pdf"));
  EXPECT_EQ(registry.Get(kHkeyCurrentUser, kViewersKey, "TYPE3")->data, Sz("text/x-other"));
}

TEST_F(Registration, MimeTypeAlreadyListedIsNotAddedAgain) {
  InstallShared("C:\\Common");
  InstallNetscape();
  registry.PutString(kHkeyCurrentUser, kViewersKey, "TYPE0", "application/pdf");
  registry.PutString(kHkeyCurrentUser, kViewersKey, "TYPE1", kMime);
  registration::RegisterPackageFileType();
  std::vector<Expected> expected = AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE1");
  expected.erase(expected.begin() + 11);  // no TYPE write
  EXPECT_EQ(Describe(registry.Writes()), Describe(expected));
  EXPECT_FALSE(registry.Get(kHkeyCurrentUser, kViewersKey, "TYPE2"));
}

// The comparison is case-sensitive: the same type in other case is another.
TEST_F(Registration, TypeValueInOtherCaseIsAnotherType) {
  InstallShared("C:\\Common");
  InstallNetscape();
  registry.PutString(kHkeyCurrentUser, kViewersKey, "TYPE0", "APPLICATION/X-QM-DOWNLOAD-PAPER");
  registration::RegisterPackageFileType();
  EXPECT_EQ(Describe(registry.Writes()), Describe(AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE1")));
}

TEST_F(Registration, RunningTwiceLeavesOneTypeValue) {
  InstallShared("C:\\Common");
  InstallNetscape();
  registration::RegisterPackageFileType();
  registration::RegisterPackageFileType();
  std::vector<Expected> once = AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE0");
  std::vector<Expected> expected = once;
  once.erase(once.begin() + 11);
  expected.insert(expected.end(), once.begin(), once.end());
  EXPECT_EQ(Describe(registry.Writes()), Describe(expected));
  EXPECT_FALSE(registry.Get(kHkeyCurrentUser, kViewersKey, "TYPE1"));
}

TEST_F(Registration, RefusedClassesRootStillWritesTheUserEntries) {
  InstallShared("C:\\Common");
  InstallNetscape();
  registry.DenyWritesUnder(kHkeyClassesRoot);
  registration::RegisterPackageFileType();
  const std::vector<Expected> all = AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE0");
  EXPECT_EQ(Describe(registry.Writes()), Describe(std::vector<Expected>(all.begin() + 6, all.end())));
  EXPECT_FALSE(registry.KeyExists(kHkeyClassesRoot, ".qpm"));
}

// A failed write skips the writes chained to it and nothing else.
struct ChainCase {
  const char* failingName;
  std::vector<int> written;  // 1-based numbers of the writes that remain
};

class RegistrationChains : public Registration, public testing::WithParamInterface<ChainCase> {};

TEST_P(RegistrationChains, FailedWriteSkipsItsDependents) {
  InstallShared("C:\\Common");
  InstallNetscape();
  registry.failingName = GetParam().failingName;
  registration::RegisterPackageFileType();
  const std::vector<Expected> all = AllThirteenWrites("C:\\Common\\VURIDEDE.EXE", "TYPE0");
  std::vector<Expected> expected;
  for (int n : GetParam().written) expected.push_back(all[static_cast<size_t>(n - 1)]);
  EXPECT_EQ(Describe(registry.Writes()), Describe(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Chains, RegistrationChains,
    testing::Values(ChainCase{"Extension", {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                    // The default values of ".qpm", "qpmfile" and the command.
                    ChainCase{"", {1, 7, 8, 9, 10, 11, 12, 13}},
                    ChainCase{"Content Type", {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
                    ChainCase{"EditFlags", {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}},
                    ChainCase{"Action", {1, 2, 3, 4, 5, 6}},
                    ChainCase{"Application", {1, 2, 3, 4, 5, 6, 7}},
                    ChainCase{"Extensions", {1, 2, 3, 4, 5, 6, 7, 8}},
                    ChainCase{"ProgID", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
                    ChainCase{"application/x-qm-download-paper", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                    ChainCase{"TYPE0", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}));

struct ProgramPathCase {
  size_t folderLength;
  bool available;
};

class ProgramPathFits : public Registration, public testing::WithParamInterface<ProgramPathCase> {};

// folder + "\VURIDEDE.EXE" and its terminator must fit in 260 bytes, and so
// must the folder value itself.
TEST_P(ProgramPathFits, InAMaxPathBuffer) {
  const std::string folder = "C:\\" + std::string(GetParam().folderLength - 3, 'd');
  InstallShared(folder);
  std::string path = "unchanged";
  EXPECT_EQ(registration::GetProgramPath(path) == registration::PathResult::kFormed, GetParam().available);
  EXPECT_EQ(path, GetParam().available ? folder + "\\VURIDEDE.EXE" : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProgramPathFits,
                         testing::Values(ProgramPathCase{10, true}, ProgramPathCase{246, true},
                                         ProgramPathCase{247, false}, ProgramPathCase{259, false},
                                         ProgramPathCase{300, false}));

TEST_F(Registration, ReadUserValueTellsReadTooLongAndFailed) {
  registry.PutString(kHkeyCurrentUser, "K", "short", "abc");
  registry.PutString(kHkeyCurrentUser, "K", "exact", std::string(511, 'e'));
  registry.PutString(kHkeyCurrentUser, "K", "long", std::string(512, 'l'));
  std::string text;
  EXPECT_EQ(registration::ReadUserValue("K", "short", 512, text), registration::ReadResult::kRead);
  EXPECT_EQ(text, "abc");
  EXPECT_EQ(registration::ReadUserValue("K", "exact", 512, text), registration::ReadResult::kRead);
  EXPECT_EQ(text, std::string(511, 'e'));
  EXPECT_EQ(registration::ReadUserValue("K", "long", 512, text), registration::ReadResult::kTooLong);
  EXPECT_EQ(registration::ReadUserValue("K", "missing", 512, text), registration::ReadResult::kFailed);
  EXPECT_EQ(registration::ReadUserValue("NoKey", "short", 512, text), registration::ReadResult::kFailed);
}

}  // namespace
