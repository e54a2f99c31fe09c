#include <gtest/gtest.h>

#include <string>

#include "support/preflight_doubles.h"
#include "env/preflight.h"
#include "env/shared_folders.h"
#include "env/startup_checks.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/registry_memory.h"
#include "platform/win_constants.h"
#include "support/preflight_boxes.h"
#include "support/test_folder.h"

namespace {

using platform::kHkeyLocalMachine;
using testsupport::FakePaperDll;
using testsupport::MessageBoxesWithActions;
using testsupport::ShowedBox;

constexpr const char* kFolderKey = "SOFTWARE\\Quillmark\\Common\\SETUP\\Folder";
class PreflightTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetRegistryService(&registry);
    FakePaperDll::SetVersion(1, 1);
  }
  void TearDown() override { platform::SetRegistryService(nullptr); }

  // A file of the given name in folder, held open with no sharing (as Windows
  // holds a running executable or a loaded library).
  void Hold(const std::string& where, const std::string& name) {
    testsupport::WriteFileText(where + "\\" + name, "MZ");
    ASSERT_TRUE(held.Open(where + "\\" + name, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive));
  }

  platform::InMemoryRegistry registry;
  FakePaperDll library;
  testsupport::TestFolder folder;
  platform::File held;
};

// --- registry look-ups -------------------------------------------------------

TEST_F(PreflightTest, SharedLibraryFolderComesFromVozod32) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "VOZOD32", "C:\\Quillmark\\Common");
  std::string out = "old";
  EXPECT_EQ(env::GetSharedLibraryFolder(out), env::LookUpResult::kDone);
  EXPECT_EQ(out, "C:\\Quillmark\\Common");
}

TEST_F(PreflightTest, MissingFolderKeyOrValueLeavesTheStringAndGoesOn) {
  std::string out = "unchanged";
  EXPECT_EQ(env::GetSharedLibraryFolder(out), env::LookUpResult::kDone);
  EXPECT_EQ(out, "unchanged");
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", "C:\\Stikora");
  EXPECT_EQ(env::GetSharedLibraryFolder(out), env::LookUpResult::kDone);
  EXPECT_EQ(out, "unchanged");
}

TEST_F(PreflightTest, FolderValueStoredWithoutTerminatorIsReadWhole) {
  platform::RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyLocalMachine, kFolderKey, key), 0u);
  ASSERT_EQ(registry.SetValue(key, "Vozod32", platform::kRegSz, "C:\\Q", 4), 0u);
  registry.CloseKey(key);
  std::string out;
  EXPECT_EQ(env::GetSharedLibraryFolder(out), env::LookUpResult::kDone);
  EXPECT_EQ(out, "C:\\Q");
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

TEST_F(PreflightTest, HostFolderSizeQueryThenRead) {
  uint32_t count = 0;
  EXPECT_EQ(env::ReadHostFolder(nullptr, count), env::LookUpResult::kFailed) << "no key";
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", "D:\\Stikora");
  EXPECT_EQ(env::ReadHostFolder(nullptr, count), env::LookUpResult::kDone);
  EXPECT_EQ(count, 11u);
  char small[4] = {};
  uint32_t smallCount = sizeof small;
  EXPECT_EQ(env::ReadHostFolder(small, smallCount), env::LookUpResult::kFailed) << "a buffer too small is refused, not overrun";
  char buffer[11] = {};
  EXPECT_EQ(env::ReadHostFolder(buffer, count), env::LookUpResult::kDone);
  EXPECT_EQ(std::string(buffer), "D:\\Stikora");
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
}

// --- host not running --------------------------------------------------------

TEST_F(PreflightTest, HostNotInstalledPassesWithoutAMessage) {
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_TRUE(env::CheckHostNotRunning().GoOn());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PreflightTest, HostFolderValueOfNoBytesPasses) {
  platform::RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(kHkeyLocalMachine, kFolderKey, key), 0u);
  ASSERT_EQ(registry.SetValue(key, "Stikora", platform::kRegSz, "", 0), 0u);
  registry.CloseKey(key);
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_TRUE(env::CheckHostNotRunning().GoOn());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PreflightTest, HostInstalledButNotRunningPasses) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", folder.Path());
  testsupport::WriteFileText(folder / "Stikora.exe", "MZ");
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_TRUE(env::CheckHostNotRunning().GoOn());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PreflightTest, HostRunningThenClosedBeforeRetryPasses) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", folder.Path());
  Hold(folder.Path(), "Stikora.exe");
  MessageBoxesWithActions boxes({platform::kIdRetry});
  boxes.OnBox(1, [&] { ASSERT_TRUE(held.Close()); });
  EXPECT_TRUE(env::CheckHostNotRunning().GoOn());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_TRUE(ShowedBox(boxes, 0, testsupport::kHostRunningBox));
}

TEST_F(PreflightTest, HostStillRunningAsksAgainUntilCancel) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", folder.Path());
  Hold(folder.Path(), "Stikora.exe");
  testsupport::ScriptedMessageBoxes boxes({platform::kIdRetry, platform::kIdRetry, platform::kIdCancel});
  EXPECT_FALSE(env::CheckHostNotRunning().GoOn());
  EXPECT_EQ(boxes.Calls().size(), 3u);
  EXPECT_TRUE(testsupport::FileExists(folder / "Stikora.exe"));
}

// The joined path of the host folder and "Stikora.exe": a trailing "\" is not
// doubled, and a trailing double-byte character whose trail byte is 0x5C
// ("表" = 0x95 0x5C) still gets a separator.
TEST_F(PreflightTest, HostFolderEndingInBackslashOrTrailByteFindsTheProgram) {
  const std::string table = folder / "表";
  ASSERT_TRUE(platform::CreateDirectory(table));
  for (const std::string& value : {folder.Path() + "\\", table}) {
    SCOPED_TRACE(value);
    registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", value);
    Hold(value == table ? table : folder.Path(), "Stikora.exe");
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(env::CheckHostNotRunning().GoOn());
    EXPECT_EQ(boxes.Calls().size(), 1u);
    ASSERT_TRUE(held.Close());
  }
}

TEST_F(PreflightTest, ProgramFileInUseOnlyForAnExistingLockedFile) {
  testsupport::WriteFileText(folder / "free.exe", "MZ");
  ASSERT_TRUE(platform::CreateDirectory(folder / "dir.exe"));
  Hold(folder.Path(), "held.exe");
  EXPECT_EQ(env::IsProgramFileInUse(folder.Path(), "held.exe"), 1);
  EXPECT_EQ(env::IsProgramFileInUse(folder.Path(), "free.exe"), 0);
  EXPECT_EQ(env::IsProgramFileInUse(folder.Path(), "missing.exe"), 0);
  EXPECT_EQ(env::IsProgramFileInUse(folder.Path(), "dir.exe"), 0);
  EXPECT_EQ(env::IsProgramFileInUse(folder.Path(), std::string(300, 'x')), 0) << "a path that does not fit";
}

// --- paper-manager library not in use -----------------------------------------

TEST_F(PreflightTest, PaperDllAbsentOrFreePasses) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", folder.Path());
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_TRUE(env::CheckPaperDllNotInUse().GoOn());
  testsupport::WriteFileText(folder / "Zizidur.dll", "MZ");
  EXPECT_TRUE(env::CheckPaperDllNotInUse().GoOn());
  EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(PreflightTest, PaperDllInUseAsksWithRetryAndCancel) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", folder.Path());
  Hold(folder.Path(), "ZIZIDUR.DLL");  // names match without regard to case
  MessageBoxesWithActions boxes({platform::kIdRetry, platform::kIdCancel});
  EXPECT_FALSE(env::CheckPaperDllNotInUse().GoOn());
  ASSERT_EQ(boxes.Calls().size(), 2u);
  EXPECT_TRUE(ShowedBox(boxes, 1, testsupport::kDllInUseBox));

  MessageBoxesWithActions released({platform::kIdRetry});
  released.OnBox(1, [&] { ASSERT_TRUE(held.Close()); });
  EXPECT_TRUE(env::CheckPaperDllNotInUse().GoOn());
  EXPECT_EQ(released.Calls().size(), 1u);
}

// A box that could not be shown answers 0. In a retry loop that counts as
// Cancel: asking again would loop without end, going on would touch files
// that are in use.
TEST_F(PreflightTest, ABoxThatFailsCountsAsCancel) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", folder.Path());
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", folder.Path());
  const struct {
    const char* file;
    env::CheckOutcome (*check)();
  } cases[] = {{"Stikora.exe", env::CheckHostNotRunning}, {"Zizidur.dll", env::CheckPaperDllNotInUse}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Hold(folder.Path(), c.file);
    testsupport::ScriptedMessageBoxes boxes({0});
    EXPECT_FALSE(c.check().GoOn());
    EXPECT_EQ(boxes.Calls().size(), 1u);
    ASSERT_TRUE(held.Close());
  }
}

// --- paper data version -------------------------------------------------------

struct VersionCase {
  unsigned short major;
  unsigned char minor;
  bool accepted;
};

class PaperDataVersion : public PreflightTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(PaperDataVersion, AcceptsUpToOnePointOne) {
  FakePaperDll::SetVersion(GetParam().major, GetParam().minor);
  testsupport::ScriptedMessageBoxes boxes;
  EXPECT_EQ(env::CheckPaperDataVersion().GoOn(), GetParam().accepted);
  ASSERT_EQ(library.loadedNames, std::vector<std::string>{"ZIZIDUR.DLL"});
  EXPECT_EQ(library.frees, 1);
  if (GetParam().accepted) {
    EXPECT_TRUE(boxes.Calls().empty());
  } else {
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(ShowedBox(boxes, 0, testsupport::kVersionBox));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, PaperDataVersion,
                         testing::Values(VersionCase{0, 0, true}, VersionCase{0, 9, true}, VersionCase{0, 255, true},
                                         VersionCase{1, 0, true}, VersionCase{1, 1, true},
                                         VersionCase{1, 2, false}, VersionCase{1, 255, false},
                                         VersionCase{2, 0, false}, VersionCase{256, 1, false}));

TEST_F(PreflightTest, MissingLibraryOrExportIsNotThisEnvironment) {
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "no export" : "no library");
    library.present = present;
    library.hasExport = false;
    library.frees = 0;
    testsupport::ScriptedMessageBoxes boxes;
    EXPECT_FALSE(env::CheckPaperDataVersion().GoOn());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(ShowedBox(boxes, 0, testsupport::kNoDllBox));
    EXPECT_EQ(library.frees, present ? 1 : 0) << "a loaded library is released";
  }
}

// --- the start-up order -------------------------------------------------------

TEST_F(PreflightTest, PaperFolderIsTheSharedFolderWithPaperAppended) {
  struct Case {
    std::optional<std::string> value;
    std::string paperFolder;
  };
  for (const Case& c : {Case{std::nullopt, "\\Paper"}, Case{"C:\\Shared", "C:\\Shared\\Paper"},
                        Case{"C:\\Shared\\", "C:\\Shared\\\\Paper"}}) {
    if (c.value) registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", *c.value);
    testsupport::ScriptedMessageBoxes boxes;
    std::string paperFolder;
    EXPECT_TRUE(env::RunStartupChecks(paperFolder).GoOn());
    EXPECT_EQ(paperFolder, c.paperFolder);
    EXPECT_TRUE(boxes.Calls().empty());
  }
}

TEST_F(PreflightTest, CancelWhileHostRunsStopsBeforeTheLaterChecks) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", folder.Path());
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", folder.Path());
  Hold(folder.Path(), "Stikora.exe");
  platform::File dll;
  testsupport::WriteFileText(folder / "Zizidur.dll", "MZ");
  ASSERT_TRUE(dll.Open(folder / "Zizidur.dll", platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive));
  testsupport::ScriptedMessageBoxes boxes({platform::kIdCancel});
  std::string paperFolder = "untouched";
  EXPECT_FALSE(env::RunStartupChecks(paperFolder).GoOn());
  ASSERT_EQ(boxes.Calls().size(), 1u);
  EXPECT_TRUE(ShowedBox(boxes, 0, testsupport::kHostRunningBox));
  EXPECT_TRUE(library.loadedNames.empty()) << "the version was not asked for";
  EXPECT_EQ(paperFolder, "untouched");
}

TEST_F(PreflightTest, EachRefusalEndsTheStartup) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", folder.Path());
  {
    Hold(folder.Path(), "Zizidur.dll");
    testsupport::ScriptedMessageBoxes boxes({platform::kIdCancel});
    std::string paperFolder;
    EXPECT_FALSE(env::RunStartupChecks(paperFolder).GoOn());
    EXPECT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(library.loadedNames.empty());
    ASSERT_TRUE(held.Close());
  }
  {
    FakePaperDll::SetVersion(1, 2);
    testsupport::ScriptedMessageBoxes boxes;
    std::string paperFolder;
    EXPECT_FALSE(env::RunStartupChecks(paperFolder).GoOn());
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_TRUE(ShowedBox(boxes, 0, testsupport::kVersionBox));
    EXPECT_TRUE(paperFolder.empty());
  }
}

// qpm reports which step stopped the start and what it said: each refusal
// names its own step and the text of the box it showed.
TEST_F(PreflightTest, TheRefusingStepIsNamedWithItsMessage) {
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Stikora", folder.Path());
  registry.PutString(kHkeyLocalMachine, kFolderKey, "Vozod32", folder.Path());
  struct Case {
    const char* held;  // the file held open, or none
    unsigned char minor;
    const char* stoppedBy;
  };
  for (const Case& c : {Case{"Stikora.exe", 1, "host_running"}, Case{"Zizidur.dll", 1, "paper_dll_in_use"},
                        Case{nullptr, 2, "paper_data_version"}, Case{nullptr, 1, ""}}) {
    SCOPED_TRACE(c.stoppedBy);
    if (c.held) Hold(folder.Path(), c.held);
    FakePaperDll::SetVersion(1, c.minor);
    testsupport::ScriptedMessageBoxes boxes({platform::kIdCancel});
    std::string paperFolder;
    const env::CheckOutcome outcome = env::RunStartupChecks(paperFolder);
    EXPECT_EQ(outcome.GoOn(), !*c.stoppedBy);
    EXPECT_EQ(outcome.stoppedBy, c.stoppedBy);
    ASSERT_EQ(boxes.Calls().size(), *c.stoppedBy ? 1u : 0u);
    EXPECT_EQ(outcome.message, *c.stoppedBy ? boxes.Calls().back().text : "");
    if (c.held) {
      testsupport::ScriptedMessageBoxes again({platform::kIdCancel});
      const env::CheckOutcome inUse = env::RunInUseChecks();
      EXPECT_FALSE(inUse.GoOn());
      EXPECT_EQ(inUse.stoppedBy, c.stoppedBy);
      EXPECT_EQ(inUse.message, outcome.message);
      ASSERT_TRUE(held.Close());
    }
  }
}

}  // namespace
