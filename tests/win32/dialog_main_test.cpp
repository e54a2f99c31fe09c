// The main dialog's list: opening a package, deleting and restoring rows, a
// package that cannot be opened, and leaving through "キャンセル".
#include "dialog_fixture.h"

#include "platform/file.h"
#include "platform/win_constants.h"

namespace dialogtest {
namespace {

using samples::MakeSamplePaper;

using Rows_ = std::vector<Row>;

std::vector<uint8_t> ThreePapers() {
  return samples::BuildSamplePackage(
      {PackageItem(MakeSamplePaper("A-1", 1, 0)), PackageItem(MakeSamplePaper("A-2", 1, 0)),
       PackageItem(MakeSamplePaper("A-3", 1, 0))});
}

TEST_F(DialogTest, ShowsThePackagesPapersWithTheFirstRowSelected) {
  OpenDialog(ThreePapers());

  EXPECT_EQ(Rows(), (Rows_{{"A-1", ""}, {"A-2", ""}, {"A-3", ""}}));
  EXPECT_EQ(RowWithState(LVNI_SELECTED), 0);
  EXPECT_EQ(RowWithState(LVNI_FOCUSED), 0);
  EXPECT_EQ(ButtonStates(), (Buttons{true, true, true, true}));
  EXPECT_EQ(Text(IDOK), "実行(&E)");
  EXPECT_EQ(::GetFocus(), List());
  EXPECT_TRUE(boxes_.Calls().empty());

  char caption[64] = {};
  ::GetWindowTextA(dialog_->GetSafeHwnd(), caption, sizeof(caption));
  EXPECT_STREQ(caption, "QM用紙情報追加ツール");
  const struct {
    const char* heading;
    int width;
  } columns[] = {{"用紙品番", 160}, {"実行結果", 120}};
  for (int column = 0; column < 2; ++column) {
    char heading[64] = {};
    LVCOLUMNA col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.pszText = heading;
    col.cchTextMax = sizeof(heading);
    ASSERT_TRUE(::SendMessageA(List(), LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
    EXPECT_STREQ(heading, columns[column].heading);
    EXPECT_EQ(col.cx, columns[column].width);
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_LEFT);
  }
}

struct DeleteCase {
  const char* name;
  int papers;
  int row;
  Rows_ rowsAfter;
  int selectedAfter;  // -1: none
  Buttons buttonsAfter;
};

class DialogDelete : public DialogTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DialogDelete, TakesTheFocusedRowOffAndSelectsItsSuccessor) {
  const DeleteCase& c = GetParam();
  std::vector<samples::SamplePackageItem> items;
  for (int i = 1; i <= c.papers; ++i) items.push_back(PackageItem(MakeSamplePaper("A-" + std::to_string(i), 1, 0)));
  OpenDialog(samples::BuildSamplePackage(items));
  FocusRow(c.row);

  Click(IDC_BUTTON_DELETE);

  EXPECT_EQ(Rows(), c.rowsAfter);
  EXPECT_EQ(RowWithState(LVNI_FOCUSED), c.selectedAfter);
  EXPECT_EQ(RowWithState(LVNI_SELECTED), c.selectedAfter);
  EXPECT_EQ(ButtonStates(), c.buttonsAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DialogDelete,
    testing::Values(DeleteCase{"Last", 3, 2, {{"A-1", ""}, {"A-2", ""}}, 1, {true, true, true, true}},
                    DeleteCase{"Middle", 3, 1, {{"A-1", ""}, {"A-3", ""}}, 1, {true, true, true, true}},
                    DeleteCase{"Only", 1, 0, {}, -1, {false, false, true, true}}),
    [](const testing::TestParamInfo<DeleteCase>& p) { return std::string(p.param.name); });

TEST_F(DialogTest, DeleteWithoutAFocusedRowDoesNothing) {
  OpenDialog(ThreePapers());
  LVITEMA none{};
  none.stateMask = LVIS_FOCUSED;
  ::SendMessageA(List(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
  ASSERT_EQ(RowWithState(LVNI_FOCUSED), -1);

  Click(IDC_BUTTON_DELETE);

  EXPECT_EQ(Rows(), (Rows_{{"A-1", ""}, {"A-2", ""}, {"A-3", ""}}));
}

TEST_F(DialogTest, DeletingAfterADeletionTakesTheRowShownNotTheEntryAtThatPlace) {
  OpenDialog(ThreePapers());
  FocusRow(0);
  Click(IDC_BUTTON_DELETE);  // rows: A-2 A-3, row 0 focused
  FocusRow(1);
  Click(IDC_BUTTON_DELETE);

  EXPECT_EQ(Rows(), (Rows_{{"A-2", ""}}));
}

TEST_F(DialogTest, RestoreBringsBackEveryPaperWithTheFirstSelected) {
  OpenDialog(ThreePapers());
  for (int i = 0; i < 3; ++i) {
    FocusRow(0);
    Click(IDC_BUTTON_DELETE);
  }
  ASSERT_EQ(Rows(), Rows_{});
  ASSERT_EQ(ButtonStates(), (Buttons{false, false, true, true}));

  Click(IDC_BUTTON_RESTORE);

  EXPECT_EQ(Rows(), (Rows_{{"A-1", ""}, {"A-2", ""}, {"A-3", ""}}));
  EXPECT_EQ(RowWithState(LVNI_SELECTED), 0);
  EXPECT_EQ(ButtonStates(), (Buttons{true, true, true, true}));
}

// A file that is not a package, and one that does not exist.
class DialogUnopenable : public DialogTest, public testing::WithParamInterface<bool> {};

TEST_P(DialogUnopenable, SaysSoAndLeavesOnlyCancel) {
  const bool fileExists = GetParam();
  if (fileExists) {
    testsupport::WriteFileText(packagePath_, "this is a text file, not a package");
    OpenDialogOn(packagePath_);
  } else {
    OpenDialogOn(root_ / "missing.qpm");
  }

  ASSERT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_EQ(boxes_.Calls()[0].text, "更新に失敗しました");
  EXPECT_EQ(boxes_.Calls()[0].caption, "初期化");
  EXPECT_EQ(boxes_.Calls()[0].type, platform::kMbOk);
  EXPECT_EQ(Rows(), Rows_{});
  EXPECT_EQ(ButtonStates(), (Buttons{false, false, false, true}));

  // The Enter key presses the disabled default button: nothing happens.
  ::SendMessageA(dialog_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(boxes_.Calls().size(), 1u);
  EXPECT_FALSE(dialog_->EndResult().has_value());

  Click(IDCANCEL);
  EXPECT_EQ(dialog_->EndResult(), IDCANCEL);
  EXPECT_EQ(testsupport::ListFolder(temp_), std::vector<std::string>{}) << "closing made nothing";
  EXPECT_EQ(testsupport::FileExists(packagePath_), fileExists);
}

INSTANTIATE_TEST_SUITE_P(Files, DialogUnopenable, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "NotAPackage" : "Missing");
                         });

TEST_F(DialogTest, CancelClosesThePackage) {
  OpenDialog(ThreePapers());

  Click(IDCANCEL);

  EXPECT_EQ(dialog_->EndResult(), IDCANCEL);
  // The package file is no longer held: it can be opened exclusively.
  platform::File file;
  EXPECT_TRUE(file.Open(packagePath_, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive));
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(boxes_.Calls().empty());
}

TEST_F(DialogTest, TheWindowsCloseRequestIsTheCancelButton) {
  OpenDialog(ThreePapers());
  ::SendMessageA(dialog_->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(dialog_->EndResult(), IDCANCEL);
}

// The centre of a rectangle, and of the primary monitor's work area.
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

RECT WorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoA(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcWork;
}

TEST_F(DialogTest, OpensCentredOnTheScreen) {
  OpenDialog(ThreePapers());
  RECT window;
  ::GetWindowRect(dialog_->GetSafeHwnd(), &window);
  const RECT area = WorkArea();
  ASSERT_GT(area.right - area.left, window.right - window.left) << "the screen is wider than the dialog";
  EXPECT_NEAR(Centre(window).x, Centre(area).x, 1);
  EXPECT_NEAR(Centre(window).y, Centre(area).y, 1);
}

// A dialog whose initialisation places it itself keeps that place.
class PlacedAboutBox : public ui::DialogWindow {
 public:
  PlacedAboutBox() : DialogWindow(IDD_ABOUTBOX) {}

 protected:
  BOOL OnInitDialog() override {
    ::SetWindowPos(GetSafeHwnd(), nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
};

TEST(DialogPlacement, ADialogThatPlacesItselfIsNotCentred) {
  PlacedAboutBox box;
  ASSERT_TRUE(box.Create());
  RECT window;
  ::GetWindowRect(box.GetSafeHwnd(), &window);
  EXPECT_EQ(window.left, 7);
  EXPECT_EQ(window.top, 9);
}

}  // namespace
}  // namespace dialogtest
