#pragma once
// The papers of an open maker file as a list in memory: which papers it
// holds, the taking rule (which of two papers of one name stays) and the
// order a save writes them in. A plain value with no file under it: the
// records' bytes lie elsewhere (the record store's temporary copy), back to
// back in list order, so the rules can be tried on lists made in memory.
//
// Taking rule: a new paper is compared with the first live paper of its name
// (names compare byte for byte) by version major, then minor, then revision,
// unsigned; the first that differs decides. A newer one is taken and the
// older one is no longer live; an equal one only with the replace-equal
// option.
//
// Output order: a loaded record sorts under the greatest name among the
// loaded records up to and including it; an added record under its own name
// (names in Shift-JIS code order). Records go out in ascending key, loaded
// records before added ones of an equal key, otherwise in list order. So a
// new paper goes before the first record whose name sorts after its own,
// and a replaced paper's successor takes its place.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paperfiles/file_header.h"

namespace paperfiles {

// One paper of an open maker file.
class CPaperRecord {
 public:
  virtual ~CPaperRecord() = default;

  std::string name;
  std::string sourcePath;  // the definition file it came from; empty when loaded
  VersionStamp version{};
  uint32_t revision = 0;
  uint64_t recordLength = 0;  // S + 16
  int32_t live = 1;           // 0 once a newer paper of the same name replaced it
  // The record whose name is this record's sort key (see above).
  size_t sortKeyRecord = 0;
};

class MakerRecordList {
 public:
  explicit MakerRecordList(int replaceEqual = 0) : replaceEqual_(replaceEqual) {}
  // A copy holds copies of the records; its name index is built anew.
  MakerRecordList(const MakerRecordList& other);
  MakerRecordList& operator=(const MakerRecordList& other);
  MakerRecordList(MakerRecordList&&) = default;
  MakerRecordList& operator=(MakerRecordList&&) = default;

  // Room for this many records (a maker file announces its count).
  void Reserve(size_t count) { records_.reserve(count); }
  // Records read from the maker file, in file order, before any is added.
  void AppendLoaded(std::unique_ptr<CPaperRecord> record);
  // The same for records already read (what the last save wrote): live,
  // and from no definition.
  void TakeLoaded(std::vector<std::unique_ptr<CPaperRecord>> records);

  // What the taking rule says of a new paper: whether it is taken, and the
  // live record of its name that it then replaces (kNoRecord for none).
  static constexpr size_t kNoRecord = static_cast<size_t>(-1);
  struct Taking {
    bool taken = false;
    size_t replaced = kNoRecord;
  };
  Taking Consider(std::string_view name, const VersionStamp& version, uint32_t revision);
  // Appends a record that Consider took, and ends the life of the one it
  // replaces. Either both happen or, when memory runs out (std::bad_alloc),
  // neither.
  void Add(std::unique_ptr<CPaperRecord> record, const Taking& taking);

  // The places in the list in the order a save writes them, dead records
  // included.
  std::vector<size_t> OutputOrder() const;

  const std::vector<std::unique_ptr<CPaperRecord>>& Records() const { return records_; }
  size_t LoadedCount() const { return loadedCount_; }
  // The records a save writes: the N of the file.
  int32_t LiveCount() const { return liveCount_; }
  // Hands the records out and leaves the list empty.
  std::vector<std::unique_ptr<CPaperRecord>> Release();

 private:
  // The records of one name, chained in list order through sameName; built
  // on the first lookup, so that a stay that only reads never needs it.
  struct NameIndex {
    struct Chain {
      size_t first = 0;  // nothing before it in the chain is live
      size_t last = 0;
    };
    std::unordered_map<std::string_view, Chain> byName;  // views into the records' names
    std::vector<size_t> sameName;                        // per record: the next of its name, or kNoRecord
    bool built = false;
  };

  void SetLoadedSortKey(size_t index);
  // Chains the record that is to be the indexth into the name index; room in
  // sameName must have been reserved.
  void Link(const CPaperRecord& record, size_t index);
  size_t FirstLiveNamed(std::string_view name);

  int replaceEqual_;
  std::vector<std::unique_ptr<CPaperRecord>> records_;
  size_t loadedCount_ = 0;
  int32_t liveCount_ = 0;
  NameIndex index_;
};

}  // namespace paperfiles
