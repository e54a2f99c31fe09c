#include "paperfiles/index_records.h"

#include "text/sjis.h"

namespace paperfiles {

void CIdNameList::Insert(std::unique_ptr<CIdNamePair> pair) {
  if (!pair) return;
  auto place = pairs.begin();
  for (; place != pairs.end(); ++place) {
    if (pair->id == (*place)->id) return;  // one pair per id: the first one stays
    if (pair->id < (*place)->id) break;
  }
  pairs.insert(place, std::move(pair));
}

void CIdNameList::Clear() { pairs.clear(); }

void CMakerEntry::ReplaceOrAddFile(std::unique_ptr<CMakerFileEntry> entry) {
  if (!entry) return;
  for (auto& fileEntry : fileEntries) {
    if (text::EqualsNoCase(fileEntry->name, entry->name)) {
      fileEntry = std::move(entry);  // same place; the old entry is destroyed
      return;
    }
  }
  fileEntries.push_back(std::move(entry));
}

}  // namespace paperfiles
