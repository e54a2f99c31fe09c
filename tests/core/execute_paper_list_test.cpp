/*
 * Tests the row helpers over a package paper list: rows are the entries whose included flag is
 * still set, in list order, and deleting a row only clears that flag. RowToSelect then picks the
 * row to select. The file also checks the text for each updater answer, the buttons each
 * DialogState enables, and how the execute button's caption alone decides what a press does.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "execute/dialog_state.h"
#include "execute/execute_sequence.h"
#include "execute/paper_list.h"

namespace {

using execute::ButtonStates;
using execute::DialogState;

package::PaperList MakeEntries(const std::vector<std::string>& productNumbers) {
  package::PaperList entries;
  for (const std::string& number : productNumbers) {
    // included is left at its default, which these tests rely on being listed; each entry has its
    // own pointer, so EntryOfRow can be checked by address.
    auto entry = std::make_unique<package::CPaperListEntry>();
    entry->memberPath = number + ".qps";
    entry->productNumber = number;
    entries.push_back(std::move(entry));
  }
  return entries;
}

TEST(ExecutePaperList, RowsAreTheIncludedEntriesInOrder) {
  package::PaperList entries = MakeEntries({"A-1", "B-2", "C-3", "D-4"});
  // Clearing the flag hides entry 1 from the rows while it stays in the vector.
  entries[1]->included = 0;
  EXPECT_EQ(execute::CountRows(entries), 3);
  EXPECT_EQ(execute::RowProductNumbers(entries), (std::vector<std::string>{"A-1", "C-3", "D-4"}));
  EXPECT_EQ(execute::EntryOfRow(entries, 0), entries[0].get());
  // Row 1 skips the hidden entry 1 and lands on entry 2; row 3 equals the row count, and it and -1
  // both give nullptr.
  EXPECT_EQ(execute::EntryOfRow(entries, 1), entries[2].get());
  EXPECT_EQ(execute::EntryOfRow(entries, 2), entries[3].get());
  EXPECT_EQ(execute::EntryOfRow(entries, 3), nullptr);
  EXPECT_EQ(execute::EntryOfRow(entries, -1), nullptr);
}

// Deleting a row takes that row's entry off the list and selects the row that
// moved up into its place, or the new last row.
struct DeleteCase {
  const char* name;
  std::vector<std::string> papers;
  int row;
  std::vector<std::string> rowsAfter;
  std::optional<int> selectedAfter;
};

class ExecuteDeleteRow : public testing::TestWithParam<DeleteCase> {};

TEST_P(ExecuteDeleteRow, RemovesTheRowsEntryAndPicksTheNextRow) {
  const DeleteCase& c = GetParam();
  package::PaperList entries = MakeEntries(c.papers);
  ASSERT_TRUE(execute::DeleteRow(entries, c.row));
  EXPECT_EQ(execute::RowProductNumbers(entries), c.rowsAfter);
  // RowToSelect gets the deleted row and the count left: for Last, row 2 with two rows left gives
  // 1, the new last row; for Middle, row 1 gives 1, which is now C.
  EXPECT_EQ(execute::RowToSelect(c.row, execute::CountRows(entries)), c.selectedAfter);
  EXPECT_EQ(entries.size(), c.papers.size()) << "the entries stay; only their flag changes";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ExecuteDeleteRow,
    testing::Values(DeleteCase{"Last", {"A", "B", "C"}, 2, {"A", "B"}, 1},
                    DeleteCase{"Middle", {"A", "B", "C"}, 1, {"A", "C"}, 1},
                    DeleteCase{"First", {"A", "B", "C"}, 0, {"B", "C"}, 0},
                    DeleteCase{"Only", {"A"}, 0, {}, std::nullopt}),
    [](const testing::TestParamInfo<DeleteCase>& p) { return std::string(p.param.name); });

TEST(ExecutePaperList, DeletingAfterAnEarlierDeletionCountsOnlyListedEntries) {
  package::PaperList entries = MakeEntries({"A", "B", "C", "D"});
  ASSERT_TRUE(execute::DeleteRow(entries, 0));  // rows: B C D
  ASSERT_TRUE(execute::DeleteRow(entries, 1));  // row 1 is C
  // Entry 2 is C: row 1 was mapped through listed entries only, whereas as a plain vector index it
  // would have cleared B.
  EXPECT_EQ(entries[2]->included, 0);
  EXPECT_EQ(execute::RowProductNumbers(entries), (std::vector<std::string>{"B", "D"}));
}

TEST(ExecutePaperList, DeletingARowThatDoesNotExistChangesNothing) {
  package::PaperList entries = MakeEntries({"A", "B"});
  // 2 equals the row count and -1 is below zero; both return false and clear no flag.
  EXPECT_FALSE(execute::DeleteRow(entries, 2));
  EXPECT_FALSE(execute::DeleteRow(entries, -1));
  EXPECT_EQ(execute::CountRows(entries), 2);
}

TEST(ExecutePaperList, RestoreBringsBackEveryEntry) {
  package::PaperList entries = MakeEntries({"A", "B", "C"});
  execute::DeleteRow(entries, 0);
  execute::DeleteRow(entries, 0);
  execute::DeleteRow(entries, 0);
  ASSERT_EQ(execute::CountRows(entries), 0);
  // RestoreAllRows sets every flag back, so the rows return in their original order.
  execute::RestoreAllRows(entries);
  EXPECT_EQ(execute::RowProductNumbers(entries), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(execute::RowToSelect(0, 3), 0);
}

TEST(ExecutePaperList, RowToSelectKeepsARowInsideTheList) {
  EXPECT_EQ(execute::RowToSelect(0, 0), std::nullopt);
  // A row equal to the count, as after deleting the last row, falls back to count - 1; a row
  // inside the list stays.
  EXPECT_EQ(execute::RowToSelect(4, 4), 3);
  EXPECT_EQ(execute::RowToSelect(3, 4), 3);
  EXPECT_EQ(execute::RowToSelect(0, 4), 0);
}

TEST(ExecutePaperList, ResultTextsForTheUpdatersAnswers) {
  EXPECT_EQ(execute::RowResultText(execute::PaperResult::kAdded), std::optional<std::string>("更新しました"));
  EXPECT_EQ(execute::RowResultText(execute::PaperResult::kAddFailed), std::optional<std::string>("エラーが発生しました"));
  EXPECT_EQ(execute::RowResultText(execute::PaperResult::kNotTaken), std::nullopt);
}

struct StateCase {
  DialogState state;
  const char* text;
  bool execute, del, restore, cancel;
};

class ExecuteDialogState : public testing::TestWithParam<StateCase> {};

TEST_P(ExecuteDialogState, EnablesTheButtonsOfTheState) {
  const StateCase& c = GetParam();
  const ButtonStates states = execute::ButtonStatesFor(c.state);
  EXPECT_EQ(states.executeText, std::string(c.text));
  EXPECT_EQ(states.execute, c.execute);
  EXPECT_EQ(states.del, c.del);
  EXPECT_EQ(states.restore, c.restore);
  EXPECT_EQ(states.cancel, c.cancel);
}

// Only kReady enables Delete; kReadyEmpty still enables Restore and Cancel, kRunning disables even
// Cancel, and kDone enables Execute again under the caption 終了.
INSTANTIATE_TEST_SUITE_P(States, ExecuteDialogState,
                         testing::Values(StateCase{DialogState::kReady, "実行(&E)", true, true, true, true},
                                         StateCase{DialogState::kReadyEmpty, "実行(&E)", false, false, true, true},
                                         StateCase{DialogState::kUnopenable, "実行(&E)", false, false, false, true},
                                         StateCase{DialogState::kRunning, "実行中...", false, false, false, false},
                                         StateCase{DialogState::kDone, "終了", true, false, false, false}));

TEST(ExecuteDialogState, TheButtonTextDecidesWhatAPressDoes) {
  EXPECT_EQ(execute::ActionForExecuteText("実行(&E)"), execute::ExecuteAction::kRun);
  EXPECT_EQ(execute::ActionForExecuteText("終了"), execute::ExecuteAction::kClose);
  EXPECT_EQ(execute::ActionForExecuteText("実行中..."), execute::ExecuteAction::kNothing);
  // The caption must match exactly: 実行 without its (&E) accelerator gives kNothing, like the
  // running caption.
  EXPECT_EQ(execute::ActionForExecuteText("実行"), execute::ExecuteAction::kNothing);
}

}  // namespace
