#pragma once
// The index operations of a run: choosing the maker file for a paper that
// the package does not assign, and merging the summary of a saved maker file
// into the index in memory. They act on the index's records and report
// nothing; nothing reaches the disk before the index is committed.
#include <memory>
#include <string>
#include <string_view>

#include "paperfiles/index_records.h"
#include "paperfiles/paper_index.h"

namespace update {

// CPaperIndex::FindMakerFile: the first file entry of the first maker entry
// whose name equals makerName without regard to case (empty when that entry
// has no file), else the maker table's file for the name (empty when none).
std::string FindMakerFile(const paperfiles::CPaperIndex& index, std::string_view makerName);

// CPaperIndex::MergeFileEntry: adds the entry's categories to the index's
// categories by id, then lists the entry under the maker entry of its maker
// name (replacing the file entry of the same file name), creating that maker
// entry at the end when there is none. Takes the entry. When memory runs out
// part way, the index stays consistent and the entry is
// dropped.
void MergeFileEntry(paperfiles::CPaperIndex& index, std::unique_ptr<paperfiles::CMakerFileEntry> entry);

// CPaperIndex::AddMakerEntry: inserts (maker id, maker name) into the makers
// list (dropped when the id is listed already) and appends the entry.
void AddMakerEntry(paperfiles::CPaperIndex& index, std::unique_ptr<paperfiles::CMakerEntry> entry);

// CMakerEntry::ReplaceOrAddFile: the first file entry of the same file name
// (without regard to case) is replaced in place; otherwise the entry is
// appended.
void ReplaceOrAddFile(paperfiles::CMakerEntry& makerEntry, std::unique_ptr<paperfiles::CMakerFileEntry> entry);

}  // namespace update
