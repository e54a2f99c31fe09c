#pragma once
// What the last save of a maker file wrote, kept so that opening the file
// again need not read it back: the update run opens a maker file right after
// saving it, only to summarise it. A save records each written record's
// place and its summary; once the file is in place, its stamp is kept too.
// While the file on disk still shows that stamp and the length the save gave
// it, the next open takes its records from here, and the summary is the one
// the save made. Anything else drops the state and the file is read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/file_stamp.h"
#include "paperfiles/index_records.h"
#include "paperfiles/maker_record_list.h"
#include "platform/file.h"

namespace paperfiles {

class MakerSavedState {
 public:
  // What one save notes while it writes.
  class Recording {
   public:
    // Before the first record: the file's length and its number of records.
    // Throws std::bad_alloc.
    void Start(uint64_t length, size_t count);
    // Each record written, in file order: its place in the record list and
    // its bytes. Never throws: a summary without memory is dropped (and then
    // read from disk).
    void Written(size_t index, const std::string& recordBytes);
    // Right after the file was put in place: its stamp then.
    void Placed(std::optional<FileStamp> stamp) { placed_ = stamp; }

   private:
    friend class MakerSavedState;
    std::vector<size_t> order_;
    std::unique_ptr<CMakerFileEntry> summary_;
    uint64_t length_ = 0;
    std::optional<FileStamp> placed_;
  };

  // The file may change now: the state no longer stands for it.
  void Forget() { state_.reset(); }
  // Keeps what a save recorded, when it has both its summary and the stamp.
  void Keep(Recording recording);

  // The open, before it holds the file at path (another program would have
  // changed it before): drops the state unless it has records and the file
  // shows the saved stamp.
  void DropUnlessStampHolds(const std::string& path);
  // The open, once it holds the file: whether it has the saved length (a
  // length that cannot be had does not).
  bool LengthStillHolds(platform::File& file) const {
    if (!state_) return false;
    const platform::Expected<uint64_t> length = file.Length();
    return length && *length == state_->length;
  }
  // The saved records, in file order, for the open; Close gives them back.
  std::vector<std::unique_ptr<CPaperRecord>> TakeRecords();
  // At close: takes the written records back out of the closing file's list,
  // in file order, for the next open.
  void KeepRecords(std::vector<std::unique_ptr<CPaperRecord>> records);

  // Moves the save's summary into entry, once; false when there is none.
  bool TakeSummary(CMakerFileEntry& entry);

 private:
  struct State {
    std::vector<size_t> order;                           // the written records' places in the open list, until Close
    std::vector<std::unique_ptr<CPaperRecord>> records;  // from Close on: in file order
    std::unique_ptr<CMakerFileEntry> summary;            // taken by TakeSummary
    uint64_t length = 0;
    FileStamp stamp;
  };
  std::optional<State> state_;
};

}  // namespace paperfiles
