#include "execute/paper_list.h"

#include "paperfiles/maker_file.h"

namespace execute {

int CountRows(const package::PaperList& entries) {
  int rows = 0;
  for (const auto& entry : entries) {
    if (entry->included != 0) ++rows;
  }
  return rows;
}

std::vector<std::string> RowProductNumbers(const package::PaperList& entries) {
  std::vector<std::string> rows;
  for (const auto& entry : entries) {
    if (entry->included != 0) rows.push_back(entry->productNumber);
  }
  return rows;
}

package::CPaperListEntry* EntryOfRow(const package::PaperList& entries, int row) {
  if (row < 0) return nullptr;
  int index = 0;
  for (const auto& entry : entries) {
    if (entry->included == 0) continue;
    if (index == row) return entry.get();
    ++index;
  }
  return nullptr;
}

std::optional<int> RowToSelect(int row, int rowCount) {
  if (rowCount <= 0) return std::nullopt;
  if (row < 0) return 0;
  if (row >= rowCount) return rowCount - 1;
  return row;
}

bool DeleteRow(const package::PaperList& entries, int row) {
  package::CPaperListEntry* entry = EntryOfRow(entries, row);
  if (!entry) return false;
  entry->included = 0;
  return true;
}

void RestoreAllRows(const package::PaperList& entries) {
  for (const auto& entry : entries) entry->included = 1;
}

std::optional<std::string> RowResultText(paperfiles::CMakerFile::AddResult result) {
  using AddResult = paperfiles::CMakerFile::AddResult;
  if (result == AddResult::kAdded) return std::string("更新しました");
  if (result == AddResult::kAddFailed) return std::string("エラーが発生しました");
  return std::nullopt;
}

std::string FinalMessageText(update::UpdateResult runResult) {
  return runResult == update::UpdateResult::kSucceeded ? "正常に終了しました" : "更新に失敗しました";
}

}  // namespace execute
