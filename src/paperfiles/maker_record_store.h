#pragma once
// The records of an open maker file: which papers it holds, the order a save
// writes them in, and the taking rules (which of two papers of one name
// stays). Their bytes lie in a temporary copy ("qplTemp" + number in the
// temporary folder), the loaded records first and each added one after them;
// only names, versions, lengths and flags stay in memory. The name index is
// built on the first lookup: a stay that only reads never needs it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "paperfiles/file_header.h"
#include "paperfiles/maker_file_code.h"
#include "paperfiles/paper_definition.h"
#include "platform/bounded_reader.h"
#include "platform/file.h"

namespace paperfiles {

inline constexpr char kTempCopyPrefix[] = "qplTemp";
inline constexpr int kTempCopyNameCount = 1000;

// One paper of an open maker file. Its bytes lie in the temporary copy.
class CPaperRecord {
 public:
  virtual ~CPaperRecord() = default;

  std::string name;
  std::string sourcePath;  // the definition file it came from; empty when loaded
  VersionStamp version{};
  uint32_t revision = 0;
  uint64_t recordLength = 0;  // S + 16
  int32_t live = 1;           // 0 once a newer paper of the same name replaced it
  // The place of the record in the output order is fixed by its sort key: a
  // loaded record sorts under the greatest name among the loaded records up
  // to and including it (the record whose name that is); an added record
  // under its own name. Output order is ascending key, loaded records before
  // added ones of an equal key, otherwise in list order.
  size_t sortKeyRecord = 0;
};

class MakerRecordStore {
 public:
  explicit MakerRecordStore(int replaceEqual) : replaceEqual_(replaceEqual) {}
  MakerRecordStore(const MakerRecordStore&) = delete;
  MakerRecordStore& operator=(const MakerRecordStore&) = delete;

  // Opens the temporary copy, empty of records: under the name it had
  // before, or the first free "qplTemp" + number. kOk or one of the open's
  // codes.
  MakerFileCode Open();
  // Whether Open was called since the last Close.
  bool InUse() const { return tempCopy_ != nullptr; }
  bool TempCopyIsOpen() const { return tempCopy_ && tempCopy_->IsOpen(); }
  const std::string& GetTempPath() const { return tempPath_; }

  // Loads the records of the maker file open in file into the temporary
  // copy: kOk or one of the open's codes.
  MakerFileCode Load(platform::File& file);
  // Takes records already known to lie in source, in this order, right
  // after its offset table. Their bytes are copied into the temporary copy
  // only when a paper is added or the records are written; source must stay
  // open until then.
  void TakeLoaded(std::vector<std::unique_ptr<CPaperRecord>> records, platform::File& source);

  // The answers of Add (the updater passes them on for each paper).
  enum class [[nodiscard]] AddResult {
    kAddFailed = 0,  // the store is as before the call
    kNotTaken = 1,   // an equal or newer paper of that name is there
    kAdded = 2,
  };
  AddResult Add(const CPaperDefinition& definition);

  // Copies the records of TakeLoaded into the temporary copy, if still
  // pending. Throws FileError.
  void FillTempCopy();
  // The places in the record list in the order a save writes them, dead
  // records included.
  std::vector<size_t> OutputOrder() const;

  // Reads records back from the temporary copy, each with the buffer of its
  // region: the loaded records are read in the order they lie; added ones
  // jump about in their own region at the end, so they get a small buffer of
  // their own.
  class RecordReader {
   public:
    explicit RecordReader(MakerRecordStore& store);
    // The record's bytes, head and body; false when the copy does not hold
    // them. Throws FileError.
    bool Read(size_t index, std::string& bytes);

   private:
    const MakerRecordStore& store_;
    std::vector<uint64_t> offsets_;  // where each record lies in the copy
    platform::BoundedReader loaded_;
    platform::BoundedReader added_;
  };

  int32_t GetLiveCount() const { return liveCount_; }
  const std::vector<std::unique_ptr<CPaperRecord>>& GetRecords() const { return records_; }
  // Hands the records out and forgets them and their index.
  std::vector<std::unique_ptr<CPaperRecord>> ReleaseRecords();
  // Closes and deletes the temporary copy and forgets the records; the
  // temporary name is kept for the next Open.
  void Close();

 private:
  // The records of one name, chained in list order through sameName_.
  struct NameSlot {
    size_t first = 0;  // nothing before it in the chain is live
    size_t last = 0;
  };
  // The end of a chain of records of one name.
  static constexpr size_t kNoRecord = static_cast<size_t>(-1);

  MakerFileCode OpenTempCopy();
  void SetLoadedSortKey(size_t index);
  void AppendRecord(std::unique_ptr<CPaperRecord> record);
  void LinkByName(size_t index);
  CPaperRecord* FirstLiveNamed(std::string_view name);
  void ForgetIndex();

  int replaceEqual_;
  std::string tempPath_;
  std::unique_ptr<platform::File> tempCopy_;
  std::vector<std::unique_ptr<CPaperRecord>> records_;
  int32_t liveCount_ = 0;

  // Built on the first lookup.
  std::unordered_map<std::string_view, NameSlot> byName_;  // views into records_' names
  std::vector<size_t> sameName_;                           // per indexed record: the next of its name, or kNoRecord
  bool indexed_ = false;
  uint64_t tempEnd_ = 0;                    // end of the records in the temporary copy
  size_t loadedRecords_ = 0;                // records that came from the maker file
  uint64_t loadedBytes_ = 0;                // their bytes, at the start of the temporary copy
  platform::File* unfilledFrom_ = nullptr;  // the file the loaded bytes still lie in
};

}  // namespace paperfiles
