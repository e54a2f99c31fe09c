#pragma once
// The main dialog created in this process (without a modal loop) on a
// package and a paper folder made by the project's own builders, with the
// registry and the message boxes replaced by test doubles. Tests drive it
// with the messages a user's clicks produce and read its controls back.
#include <gtest/gtest.h>

// <windows.h> before the common controls header that builds on it.
#include "platform/win32/windows_api.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "env/shared_folders.h"
#include "samples/sample_installation.h"
#include "platform/filesystem.h"
#include "platform/registry.h"
#include "platform/registry_memory.h"
#include "res/resource.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"
#include "ui/paper_helper_dlg.h"

namespace dialogtest {

struct Row {
  std::string product;
  std::string result;
  bool operator==(const Row&) const = default;
};

// Which of execute, delete, restore and cancel are enabled.
struct Buttons {
  bool execute, del, restore, cancel;
  bool operator==(const Buttons&) const = default;
};

inline void PrintTo(const Row& row, std::ostream* out) { *out << "{" << row.product << ", " << row.result << "}"; }

// An item whose definition is named after its product number.
inline samples::SamplePackageItem PackageItem(const samples::SamplePaper& paper) {
  samples::SamplePackageItem item;
  item.paper = paper;
  item.productNumber = paper.name;
  item.memberName = paper.name + ".qps";
  return item;
}

class DialogTest : public testing::Test {
 protected:
  DialogTest() {
    (void)platform::CreateDirectory(temp_);
    (void)platform::CreateDirectory(hostFolder_);
    platform::SetRegistryService(&registry_);
    registry_.PutString(platform::kHkeyLocalMachine, env::kSetupFolderKey, "Vozod32", root_.Path());
    registry_.PutString(platform::kHkeyLocalMachine, env::kSetupFolderKey, "Stikora", hostFolder_);
    EXPECT_TRUE(samples::WriteSamplePaperFolder(
        paperFolder_,
        {{"QMPLA1.QPL", {samples::MakeSamplePaper("A-OLD", 1, 0), samples::MakeSamplePaper("A-SAME", 2, 0)}}}));
  }

  ~DialogTest() override { dialog_.reset(); }

  // Writes the package and opens the dialog on it.
  void OpenDialog(const std::vector<uint8_t>& packageBytes) {
    testsupport::WriteFileBytes(packagePath_, packageBytes);
    OpenDialogOn(packagePath_);
  }

  void OpenDialogOn(const std::string& packagePath) {
    dialog_ = std::make_unique<ui::CPaperHelperDlg>();
    dialog_->m_strPackagePath = packagePath;
    dialog_->m_strPaperFolder = paperFolder_;
    ASSERT_TRUE(dialog_->Create());
  }

  HWND Control(int id) const { return ::GetDlgItem(dialog_->GetSafeHwnd(), id); }
  HWND List() const { return Control(IDC_LIST_PAPERS); }

  // A click on a button as the user makes it: nothing when it is disabled.
  void Click(int id) {
    HWND button = Control(id);
    if (!::IsWindowEnabled(button)) return;
    ::SendMessageA(dialog_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
  }

  bool Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }

  std::string Text(int id) const {
    char buffer[256] = {};
    ::GetWindowTextA(Control(id), buffer, sizeof(buffer));
    return buffer;
  }

  std::string CellText(int row, int column) const {
    char buffer[256] = {};
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof(buffer);
    ::SendMessageA(List(), LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buffer;
  }

  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    const int count = static_cast<int>(::SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) rows.push_back({CellText(row, 0), CellText(row, 1)});
    return rows;
  }

  int RowWithState(UINT state) const {
    return static_cast<int>(::SendMessageA(List(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(state, 0)));
  }

  // Gives the row the keyboard focus state, as a click on it does.
  void FocusRow(int row) {
    LVITEMA item{};
    item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    item.state = LVIS_FOCUSED | LVIS_SELECTED;
    ::SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }

  int ProgressPosition() const { return static_cast<int>(::SendMessageA(Control(IDC_PROGRESS_UPDATE), PBM_GETPOS, 0, 0)); }

  Buttons ButtonStates() const {
    return {Enabled(IDOK), Enabled(IDC_BUTTON_DELETE), Enabled(IDC_BUTTON_RESTORE), Enabled(IDCANCEL)};
  }

  testsupport::TestFolder root_;
  std::string paperFolder_ = root_ / "Paper";
  std::string temp_ = root_ / "temp";
  testsupport::ScopedTempPath tempPath_{temp_ + "\\"};
  std::string hostFolder_ = root_ / "host";
  std::string packagePath_ = root_ / "download.qpm";
  platform::InMemoryRegistry registry_;
  testsupport::ScriptedMessageBoxes boxes_;
  std::unique_ptr<ui::CPaperHelperDlg> dialog_;
};

inline void PrintTo(const Buttons& b, std::ostream* out) {
  *out << "{execute " << b.execute << ", delete " << b.del << ", restore " << b.restore << ", cancel " << b.cancel
       << "}";
}

}  // namespace dialogtest
