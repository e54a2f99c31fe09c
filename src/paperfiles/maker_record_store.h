#pragma once
// The records of an open maker file with their bytes: the list
// (maker_record_list.h: which papers, the taking rule, the output order)
// and the temporary copy ("qplTemp" + number in the temporary folder) that
// holds their bytes, the loaded records first and each added one after
// them. Only names, versions, lengths and flags stay in memory.
//
// One thing is done on first use only: records taken over from the last
// save (TakeLoaded) lie in the maker file alone until a paper is added or
// the records are written, and are copied into the temporary copy then, so
// that a stay that only reads copies nothing.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "paperfiles/maker_file_code.h"
#include "paperfiles/maker_record_list.h"
#include "paperfiles/paper_definition.h"
#include "platform/bounded_reader.h"
#include "platform/expected.h"
#include "platform/file.h"

namespace paperfiles {

inline constexpr char kTempCopyPrefix[] = "qplTemp";
inline constexpr int kTempCopyNameCount = 1000;

class MakerRecordStore {
 public:
  explicit MakerRecordStore(int replaceEqual) : list_(replaceEqual) {}
  MakerRecordStore(const MakerRecordStore&) = delete;
  MakerRecordStore& operator=(const MakerRecordStore&) = delete;

  // Opens the temporary copy, empty of records: under the name it had
  // before, or the first free "qplTemp" + number. kOk or one of the open's
  // codes.
  MakerFileCode Open();
  // Whether Open was called since the last Close.
  bool InUse() const { return inUse_; }
  bool TempCopyIsOpen() const { return tempCopy_.IsOpen(); }

  // Loads the records of the maker file open in file into the temporary
  // copy: kOk or one of the open's codes.
  MakerFileCode Load(platform::File& file);
  // Takes records already known to lie in the maker file, in this order,
  // right after its offset table. Their bytes are copied into the temporary
  // copy only when a paper is added or the records are written: the maker
  // file is handed to those calls.
  void TakeLoaded(std::vector<std::unique_ptr<CPaperRecord>> records);

  // The answers of Add (the updater passes them on for each paper).
  enum class [[nodiscard]] AddResult {
    kAddFailed = 0,  // the store is as before the call
    kNotTaken = 1,   // an equal or newer paper of that name is there
    kAdded = 2,
  };
  // makerFile: the maker file open, for records still to be copied (see
  // TakeLoaded). replacedLoaded, when given, tells whether an added paper
  // replaced a loaded one.
  AddResult Add(const CPaperDefinition& definition, platform::File* makerFile, bool* replacedLoaded = nullptr);

  // Copies the records of TakeLoaded from makerFile into the temporary copy,
  // if that is still to be done.
  platform::Status FillTempCopy(platform::File* makerFile);
  const MakerRecordList& List() const { return list_; }

  // Reads records back from the temporary copy, each with the buffer of its
  // region: the loaded records are read in the order they lie; added ones
  // jump about in their own region at the end, so they get a small buffer of
  // their own.
  class RecordReader {
   public:
    explicit RecordReader(MakerRecordStore& store);
    // The record's bytes, head and body; fails when the copy does not hold
    // them.
    platform::Status Read(size_t index, std::string& bytes);

   private:
    const MakerRecordStore& store_;
    std::vector<uint64_t> offsets_;  // where each record lies in the copy
    platform::BoundedReader loaded_;
    platform::BoundedReader added_;
  };

  // Hands the records out and forgets them.
  std::vector<std::unique_ptr<CPaperRecord>> ReleaseRecords() { return list_.Release(); }
  // Closes and deletes the temporary copy and forgets the records; the
  // temporary name is kept for the next Open.
  void Close();

 private:
  MakerFileCode OpenTempCopy();

  std::string tempPath_;
  platform::File tempCopy_;
  bool inUse_ = false;
  MakerRecordList list_;
  uint64_t tempEnd_ = 0;      // end of the records in the temporary copy
  uint64_t loadedBytes_ = 0;  // the loaded records' bytes, at its start
  bool fillPending_ = false;  // they lie in the maker file only (TakeLoaded)
};

}  // namespace paperfiles
