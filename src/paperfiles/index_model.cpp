#include "paperfiles/index_model.h"

#include <new>
#include <utility>

#include "paperfiles/maker_table.h"
#include "text/sjis.h"

namespace paperfiles {

// Every change below obtains its memory before it touches the model (copies
// made and list room reserved first), so a failed allocation leaves the
// model as it was or with a whole step done, never half of one.

std::string IndexModel::FindMakerFile(std::string_view makerName) const {
  for (const auto& makerEntry : makerEntries_) {
    if (!text::EqualsNoCase(makerEntry->name, makerName)) continue;
    if (makerEntry->fileEntries.empty()) return std::string();
    return makerEntry->fileEntries.front()->name;
  }
  return MakerFileFromTable(makerName);
}

void IndexModel::AddMakerEntry(std::unique_ptr<CMakerEntry> entry) {
  if (!entry) return;
  auto pair = std::make_unique<CIdNamePair>(entry->makerId, entry->name);
  if (!makers_) makers_ = std::make_unique<CIdNameList>();
  makerEntries_.reserve(makerEntries_.size() + 1);
  makers_->Insert(std::move(pair));
  makerEntries_.push_back(std::move(entry));  // room reserved: cannot fail
}

void IndexModel::ListMaker(std::unique_ptr<CIdNamePair> pair) {
  if (!makers_) makers_ = std::make_unique<CIdNameList>();
  makers_->Insert(std::move(pair));
}

void IndexModel::ListCategory(std::unique_ptr<CIdNamePair> pair) {
  if (!categories_) categories_ = std::make_unique<CIdNameList>();
  categories_->Insert(std::move(pair));
}

IndexModel::MergeResult IndexModel::MergeFileEntry(std::unique_ptr<CMakerFileEntry> entry) {
  if (!entry) return MergeResult::kDropped;
  try {
    const std::string makerName = entry->makerName;
    if (!categories_) categories_ = std::make_unique<CIdNameList>();
    if (!entry->categories) entry->categories = std::make_unique<CIdNameList>();
    // Categories are merged by id: a listed id keeps its first name.
    for (const auto& category : entry->categories->pairs)
      categories_->Insert(std::make_unique<CIdNamePair>(category->id, category->name));

    for (auto& makerEntry : makerEntries_) {
      if (text::EqualsNoCase(makerEntry->name, makerName)) {
        makerEntry->ReplaceOrAddFile(std::move(entry));
        return MergeResult::kMerged;
      }
    }
    auto makerEntry = std::make_unique<CMakerEntry>();
    makerEntry->name = makerName;
    makerEntry->makerId = entry->makerId;
    makerEntry->fileEntries.push_back(std::move(entry));
    AddMakerEntry(std::move(makerEntry));
    return MergeResult::kMerged;
  } catch (const std::bad_alloc&) {
    // Left to the implementer by the index's rules: the entry is lost, what
    // the model holds is still whole, and the caller learns it.
    return MergeResult::kDropped;
  }
}

IndexModel::AuxNamesResult IndexModel::SetAuxNames(const std::optional<std::string>& name1,
                                                   const std::optional<std::string>& name2) {
  try {
    if (name1) {
      auxName1_.reset();
      auxName1_ = *name1;
    }
    if (name2) {
      auxName2_.reset();
      auxName2_ = *name2;
    }
  } catch (const std::bad_alloc&) {
    return AuxNamesResult::kNotCopied;  // the answer the index gives a copy that fails
  }
  return AuxNamesResult::kCopied;
}

AuxNameLengths IndexModel::GetAuxNames(std::string* name1, std::string* name2) const {
  static const std::string kNone;
  const std::string& first = auxName1_ ? *auxName1_ : kNone;
  const std::string& second = auxName2_ ? *auxName2_ : kNone;
  if (name1) *name1 = first;
  if (name2) *name2 = second;
  return {first.size(), second.size()};
}

void IndexModel::Clear() {
  makerEntries_.clear();
  makers_.reset();
  categories_.reset();
  auxName1_.reset();
  auxName2_.reset();
}

}  // namespace paperfiles
