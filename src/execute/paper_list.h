#pragma once
// The main dialog's paper list as plain data. Row n (from 0) shows the n-th
// entry whose included flag is set; the mapping is never stored, it is
// counted afresh from the entries whenever it is needed.
#include <optional>
#include <string>
#include <vector>

#include "package/paper_list_entry.h"
#include "paperfiles/maker_file.h"
#include "update/update_result.h"

namespace execute {

// Number of rows: the entries whose included flag is nonzero.
int CountRows(const package::PaperList& entries);

// The product numbers shown in the rows, top to bottom.
std::vector<std::string> RowProductNumbers(const package::PaperList& entries);

// The entry shown in the row, or null when there is no such row.
package::CPaperListEntry* EntryOfRow(const package::PaperList& entries, int row);

// The row to select: none when the list is empty; the row after the last one
// means the last one.
std::optional<int> RowToSelect(int row, int rowCount);

// Takes the row's entry off the list (its included flag becomes 0). False
// when there is no such row.
bool DeleteRow(const package::PaperList& entries, int row);

// Puts every entry back on the list.
void RestoreAllRows(const package::PaperList& entries);

// The texts of the result column: added "更新しました", not applied
// "エラーが発生しました"; not taken leaves the cell as it is.
std::optional<std::string> RowResultText(paperfiles::CMakerFile::AddResult result);

// The closing message of a run, from the updater's final answer.
std::string FinalMessageText(update::UpdateResult runResult);

}  // namespace execute
