#pragma once
// What the paper index holds, in memory: the makers list, the categories
// list, the two auxiliary folder names, and the maker entries, each with the
// summaries of its maker files. The fields are its own; everyone else goes
// through the operations below, which keep the index's rules:
//   - an id is listed once in each list (CIdNameList::Insert), and nothing
//     is ever dropped from the index;
//   - a maker file is listed once under the maker entry of its maker name
//     (names compare without regard to case): a newer summary replaces the
//     older one in its place;
//   - a paper without a target goes to the first file of its maker, else to
//     the maker table's file.
// The index file's reader fills a model as the file stores it (friend
// ReadIndex, paper_index.h): pairs in stored order, entries as listed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "paperfiles/index_records.h"
#include "platform/bounded_reader.h"

namespace paperfiles {

struct AuxNameLengths {
  size_t first = 0;
  size_t second = 0;
};

class IndexModel {
 public:
  IndexModel() = default;
  virtual ~IndexModel() = default;
  IndexModel(IndexModel&&) = default;
  IndexModel& operator=(IndexModel&&) = default;

  // CPaperIndex::FindMakerFile: the first file entry of the first maker
  // entry whose name equals makerName without regard to case (empty when
  // that entry has no file), else the maker table's file for the name (empty
  // when none).
  std::string FindMakerFile(std::string_view makerName) const;

  // CPaperIndex::MergeFileEntry: adds the entry's categories to the
  // categories list by id, then lists the entry under the maker entry of its
  // maker name (CMakerEntry::ReplaceOrAddFile), making that maker entry at
  // the end (AddMakerEntry) when there is none. Takes the entry. When memory
  // runs out part way, the model stays whole and the entry is dropped
  // (kDropped): the index then does not list what the file holds.
  enum class [[nodiscard]] MergeResult { kDropped, kMerged };
  MergeResult MergeFileEntry(std::unique_ptr<CMakerFileEntry> entry);
  // CPaperIndex::AddMakerEntry: lists (maker id, maker name) in the makers
  // list (dropped when the id is listed already) and appends the entry.
  void AddMakerEntry(std::unique_ptr<CMakerEntry> entry);
  // A pair for either list, which the first pair makes (dropped when its id
  // is listed already). A list that was never made is not written.
  void ListMaker(std::unique_ptr<CIdNamePair> pair);
  void ListCategory(std::unique_ptr<CIdNamePair> pair);

  // Each name given replaces the stored one; kNotCopied when a copy fails
  // (the name that was being replaced is then gone).
  enum class [[nodiscard]] AuxNamesResult { kNotCopied = 0, kCopied = 1 };
  AuxNamesResult SetAuxNames(const std::optional<std::string>& name1, const std::optional<std::string>& name2);
  // The lengths of both names (without their zero); each name is copied into
  // the buffer given for it. A name the index does not hold counts as empty.
  AuxNameLengths GetAuxNames(std::string* name1, std::string* name2) const;

  // What the model holds, to read. A list is absent until its first pair
  // (or the file's reading) makes it.
  const CIdNameList* Makers() const { return makers_.get(); }
  const CIdNameList* Categories() const { return categories_.get(); }
  const std::optional<std::string>& AuxName1() const { return auxName1_; }
  const std::optional<std::string>& AuxName2() const { return auxName2_; }
  const std::vector<std::unique_ptr<CMakerEntry>>& MakerEntries() const { return makerEntries_; }

  // Frees everything: the model is as a new one.
  void Clear();

 private:
  friend bool ReadIndex(platform::BoundedReader in, IndexModel& model);

  std::unique_ptr<CIdNameList> makers_;
  std::unique_ptr<CIdNameList> categories_;
  std::optional<std::string> auxName1_;
  std::optional<std::string> auxName2_;
  std::vector<std::unique_ptr<CMakerEntry>> makerEntries_;
};

}  // namespace paperfiles
