// The pre-flight checks on Windows: the real registry, the real stand-in
// ZIZIDUR.DLL loaded by its bare name, and a second process that holds the
// host's executable or the library the way a running program does.
#include <gtest/gtest.h>

#include <string>

#include "support/preflight_doubles.h"
#include "support/win32/build_machine_path.h"
#include "env/preflight.h"
#include "env/read_only_clearing.h"
#include "env/startup_checks.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/win32/windows_api.h"
#include "platform/win_constants.h"
#include "support/preflight_boxes.h"
#include "support/test_folder.h"
#include "support/win32/holder_process.h"

namespace {

constexpr const char* kFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";

using testsupport::WindowsPath;

void SetSetupValue(const std::string& name, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFolderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ::RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
  ::RegCloseKey(key);
}

void DeleteSetupValues() {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFolderKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(key, "Vozod32");
  ::RegDeleteValueA(key, "Stikora");
  ::RegCloseKey(key);
}

using testsupport::HolderProcess;

class StartupPreflight : public testing::Test {
 protected:
  void SetUp() override {
    DeleteSetupValues();
    ::SetEnvironmentVariableA("ZIZIDUR_VERSION", nullptr);
  }
  void TearDown() override {
    DeleteSetupValues();
    ::SetEnvironmentVariableA("ZIZIDUR_VERSION", nullptr);
    ::SetDllDirectoryA(nullptr);
  }
  // The library search finds ZIZIDUR.DLL (a copy of source) in a folder of
  // its own; without a source, it finds none.
  void OfferLibrary(const char* source) {
    if (source) {
      ASSERT_TRUE(platform::CopyFile(WindowsPath(source), libraryFolder / "ZIZIDUR.DLL"));
    }
    ASSERT_TRUE(::SetDllDirectoryA(libraryFolder.Path().c_str()));
  }

  testsupport::TestFolder folder;
  testsupport::TestFolder libraryFolder;
};

struct VersionCase {
  const char* environment;  // nullptr: not set
  bool accepted;
};

class StartupVersion : public StartupPreflight, public testing::WithParamInterface<VersionCase> {};

TEST_P(StartupVersion, TheRealLibraryIsAskedByItsBareName) {
  OfferLibrary(STARTUP_ZIZIDUR_DLL);
  ::SetEnvironmentVariableA("ZIZIDUR_VERSION", GetParam().environment);
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_EQ(env::CheckPaperDataVersion().GoOn(), GetParam().accepted);
  if (GetParam().accepted) {
    EXPECT_TRUE(boxes.Calls().empty());
  } else {
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(testsupport::ShowedBox(boxes, 0, testsupport::kVersionBox));
  }
  EXPECT_EQ(::GetModuleHandleA("ZIZIDUR.DLL"), nullptr) << "the library is released at once";
}

INSTANTIATE_TEST_SUITE_P(Versions, StartupVersion,
                         testing::Values(VersionCase{nullptr, true}, VersionCase{"0.9", true},
                                         VersionCase{"1.0", true}, VersionCase{"1.1", true},
                                         VersionCase{"1.2", false}, VersionCase{"2.0", false},
                                         VersionCase{"not a version", true}));

TEST_F(StartupPreflight, MissingLibraryOrExportIsNotThisEnvironment) {
  for (const char* source : {static_cast<const char*>(nullptr), STARTUP_NO_EXPORT_DLL}) {
    SCOPED_TRACE(source ? source : "no library");
    OfferLibrary(source);
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(env::CheckPaperDataVersion().GoOn());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(testsupport::ShowedBox(boxes, 0, testsupport::kNoDllBox));
  }
  EXPECT_EQ(::GetModuleHandleA("ZIZIDUR.DLL"), nullptr);
}

TEST_F(StartupPreflight, HostHeldByAnotherProcessUntilItIsClosed) {
  SetSetupValue("Stikora", folder.Path());
  testsupport::WriteFileText(folder / "Stikora.exe", "MZ");
  HolderProcess host("hold", folder / "Stikora.exe");
  ASSERT_TRUE(host.Holding());
  testsupport::MessageBoxesWithActions boxes({platform::kIdRetry, platform::kIdRetry});
  boxes.OnBox(2, [&] { host.Release(); });  // the user closes Stikora, then chooses Retry
  EXPECT_TRUE(env::CheckHostNotRunning().GoOn());
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_TRUE(testsupport::ShowedBox(boxes, 0, testsupport::kHostRunningBox));
  EXPECT_TRUE(testsupport::ShowedBox(boxes, 1, testsupport::kHostRunningBox));
}

TEST_F(StartupPreflight, CancelWhileTheHostRunsEndsTheStartup) {
  SetSetupValue("Stikora", folder.Path() + "\\");
  SetSetupValue("Vozod32", folder.Path());
  OfferLibrary(STARTUP_ZIZIDUR_DLL);
  testsupport::WriteFileText(folder / "Stikora.exe", "MZ");
  HolderProcess host("hold", folder / "Stikora.exe");
  ASSERT_TRUE(host.Holding());
  testsupport::ScriptedMessageBoxes boxes({platform::kIdCancel});
  std::string paperFolder;
  EXPECT_FALSE(env::RunStartupChecks(paperFolder).GoOn());
  EXPECT_EQ(boxes.Calls().size(), 1u) << "no later check shows anything";
  EXPECT_TRUE(paperFolder.empty());
}

TEST_F(StartupPreflight, LibraryLoadedByAnotherProcessIsInUse) {
  SetSetupValue("Vozod32", folder.Path());
  ASSERT_TRUE(platform::CopyFile(WindowsPath(STARTUP_ZIZIDUR_DLL), folder / "Zizidur.dll"));
  {
    HolderProcess user("load", folder / "Zizidur.dll");
    ASSERT_TRUE(user.Holding());
    testsupport::ScriptedMessageBoxes boxes({platform::kIdCancel});
    EXPECT_FALSE(env::CheckPaperDllNotInUse().GoOn());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(testsupport::ShowedBox(boxes, 0, testsupport::kDllInUseBox));
  }
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_TRUE(env::CheckPaperDllNotInUse().GoOn());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(StartupPreflight, FullStartupGivesThePaperFolder) {
  SetSetupValue("Vozod32", folder.Path() + "\\");
  SetSetupValue("Stikora", folder.Path());
  testsupport::WriteFileText(folder / "Stikora.exe", "MZ");
  OfferLibrary(STARTUP_ZIZIDUR_DLL);
  testsupport::ScriptedMessageBoxes boxes;
  std::string paperFolder;
  EXPECT_TRUE(env::RunStartupChecks(paperFolder).GoOn());
  EXPECT_EQ(paperFolder, folder.Path() + "\\\\Paper");
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(StartupPreflight, ReadOnlyPaperFilesBecomeWritableKeepingHidden) {
  ASSERT_TRUE(platform::CreateDirectory(folder / "emf"));
  const std::string maker = folder / "MAKER.QPL";
  const std::string hidden = folder / "hidden.qpl";
  const std::string picture = folder / "emf\\P.emf";
  for (const std::string& path : {maker, hidden, picture}) testsupport::WriteFileText(path, "x");
  ASSERT_TRUE(::SetFileAttributesA(maker.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(::SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesA(picture.c_str(), FILE_ATTRIBUTE_READONLY));
  env::ClearPaperReadOnly(folder.Path());
  EXPECT_EQ(::GetFileAttributesA(maker.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_EQ(::GetFileAttributesA(hidden.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(::GetFileAttributesA(picture.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

}  // namespace
