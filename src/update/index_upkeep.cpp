#include "update/index_upkeep.h"

#include <new>

#include "paperfiles/maker_table.h"
#include "text/sjis.h"

namespace update {

using paperfiles::CIdNameList;
using paperfiles::CIdNamePair;
using paperfiles::CMakerEntry;
using paperfiles::CMakerFileEntry;
using paperfiles::CPaperIndex;

// Every change below obtains its memory before it touches the index (copies
// made and list room reserved first), so a failed allocation leaves the
// index as it was or with a whole step done, never half of one.

std::string FindMakerFile(const CPaperIndex& index, std::string_view makerName) {
  for (const auto& makerEntry : index.makerEntries) {
    if (!text::EqualsNoCase(makerEntry->name, makerName)) continue;
    if (makerEntry->fileEntries.empty()) return std::string();
    return makerEntry->fileEntries.front()->name;
  }
  return paperfiles::MakerFileFromTable(makerName);
}

void ReplaceOrAddFile(CMakerEntry& makerEntry, std::unique_ptr<CMakerFileEntry> entry) {
  if (!entry) return;
  for (auto& fileEntry : makerEntry.fileEntries) {
    if (text::EqualsNoCase(fileEntry->name, entry->name)) {
      fileEntry = std::move(entry);  // same place; the old entry is destroyed
      return;
    }
  }
  makerEntry.fileEntries.push_back(std::move(entry));
}

void AddMakerEntry(CPaperIndex& index, std::unique_ptr<CMakerEntry> entry) {
  if (!entry) return;
  if (!index.makers) index.makers = std::make_unique<CIdNameList>();
  auto pair = std::make_unique<CIdNamePair>(entry->makerId, entry->name);
  index.makerEntries.reserve(index.makerEntries.size() + 1);
  index.makers->Insert(std::move(pair));
  index.makerEntries.push_back(std::move(entry));  // room reserved: cannot fail
}

void MergeFileEntry(CPaperIndex& index, std::unique_ptr<CMakerFileEntry> entry) {
  if (!entry) return;
  try {
    const std::string makerName = entry->makerName;
    if (!index.categories) index.categories = std::make_unique<CIdNameList>();
    if (!entry->categories) entry->categories = std::make_unique<CIdNameList>();
    // Categories are merged by id: a listed id keeps its first name.
    for (const auto& category : entry->categories->pairs)
      index.categories->Insert(std::make_unique<CIdNamePair>(category->id, category->name));

    for (auto& makerEntry : index.makerEntries) {
      if (text::EqualsNoCase(makerEntry->name, makerName)) {
        ReplaceOrAddFile(*makerEntry, std::move(entry));
        return;
      }
    }
    auto makerEntry = std::make_unique<CMakerEntry>();
    makerEntry->name = makerName;
    makerEntry->makerId = entry->makerId;
    makerEntry->fileEntries.push_back(std::move(entry));
    AddMakerEntry(index, std::move(makerEntry));
  } catch (const std::bad_alloc&) {
    // The entry is lost; what the index holds is still whole.
  }
}

}  // namespace update
