#pragma once
// The in-memory records of the paper index: id/name lists, and the summary of
// every maker file (its paper entries) grouped by maker. Each object owns what
// it lists; the counts the index file stores are the lists' sizes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paperfiles/file_header.h"

namespace paperfiles {

// Base of every named record. The name is a Shift-JIS text without its
// terminating zero.
class CNamedItem {
 public:
  CNamedItem() = default;
  explicit CNamedItem(std::string itemName) : name(std::move(itemName)) {}
  virtual ~CNamedItem() = default;
  CNamedItem(const CNamedItem&) = default;
  CNamedItem& operator=(const CNamedItem&) = default;
  CNamedItem(CNamedItem&&) = default;
  CNamedItem& operator=(CNamedItem&&) = default;
  // Equal names; a record with more to compare defaults its own.
  bool operator==(const CNamedItem&) const = default;

  std::string name;
};

// One (id, name) pair: a maker or a paper category.
class CIdNamePair : public CNamedItem {
 public:
  CIdNamePair() = default;
  CIdNamePair(int32_t pairId, std::string pairName) : CNamedItem(std::move(pairName)), id(pairId) {}
  bool operator==(const CIdNamePair&) const = default;

  int32_t id = 0;
};

// Pairs in ascending (signed) id order, at most one pair per id.
class CIdNameList {
 public:
  virtual ~CIdNameList() = default;

  // Takes the pair. A pair whose id is already listed is dropped, whatever
  // its name; otherwise it goes just before the first pair with a larger id.
  void Insert(std::unique_ptr<CIdNamePair> pair);
  // Drops every pair.
  void Clear();

  std::vector<std::unique_ptr<CIdNamePair>> pairs;
};

// The summary of one paper of a maker file.
class CPaperEntry : public CNamedItem {  // name = paper name
 public:
  // Every field: what the index says of a paper against what its file holds.
  bool operator==(const CPaperEntry&) const = default;

  uint32_t bodySize = 0;
  int32_t recordNumber = 0;  // 0-based place of the paper in its maker file
  uint32_t tally = 0;
  VersionStamp version{};
  uint32_t revision = 0;
};

// The summary of one maker file.
class CMakerFileEntry : public CNamedItem {  // name = file name without folder
 public:
  // Not by name alone: compare the paper entries.
  bool operator==(const CMakerFileEntry&) const = delete;

  // Filled from the maker file for the merge; the index file does not store
  // them, so entries read from it have none, an empty name and id 0.
  std::unique_ptr<CIdNameList> categories;
  std::vector<std::unique_ptr<CPaperEntry>> paperEntries;
  std::string makerName;
  int32_t makerId = 0;
};

// One maker and its maker files.
class CMakerEntry : public CNamedItem {  // name = maker name
 public:
  // Not by name alone: compare the file entries.
  bool operator==(const CMakerEntry&) const = delete;

  // The first file entry of the same file name (without regard to case) is
  // replaced in its place; otherwise the entry is appended.
  void ReplaceOrAddFile(std::unique_ptr<CMakerFileEntry> entry);

  int32_t makerId = 0;
  std::vector<std::unique_ptr<CMakerFileEntry>> fileEntries;
};

}  // namespace paperfiles
