#pragma once
// Reading a maker file (layout in maker_file_layout.h) without changing it:
// the prologue and the record count are checked against the file's length,
// the offset table is skipped, and the records are read one by one. An open
// maker file's record store (MakerRecordStore) loads through it, and the
// read-only summary serves tools that must work on a folder they may not
// write: it takes a file already opened for reading and makes no copy. Both
// read through a bounded reader, over the file or over bytes in memory.
#include <cstdint>
#include <string>
#include <string_view>

#include "paperfiles/index_records.h"
#include "paperfiles/maker_file_layout.h"
#include "platform/bounded_reader.h"
#include "paperfiles/maker_file_code.h"
#include "platform/file.h"

namespace paperfiles {

class MakerFileReader {
 public:
  // Records are read front to back: a large window takes them in few reads.
  static constexpr size_t kFileBufferSize = 256 * 1024;

  enum class Verdict { kOk, kTooShort, kBadTag, kDamaged };

  // Reads and checks the prologue and skips the offset table; a file that
  // cannot be read is kDamaged.
  explicit MakerFileReader(platform::File& file, size_t bufferSize = kFileBufferSize);
  // The same over the maker file's bytes from the reader's position on.
  explicit MakerFileReader(platform::BoundedReader in);

  Verdict GetVerdict() const { return verdict_; }
  // The number of records the file announces (0 unless the verdict is kOk).
  uint32_t Count() const { return count_; }

  // The next record's head and body; false when the file cannot hold them,
  // or cannot be read.
  bool Next(uint8_t (&head)[kRecordHeadSize], std::string& body);

 private:
  Verdict Check();

  Verdict verdict_ = Verdict::kDamaged;
  uint32_t count_ = 0;
  platform::BoundedReader in_;
};

// Adds one record of a maker file, the recordNumber-th (0-based), to its
// summary. Throws std::bad_alloc.
void AddToSummary(const uint8_t (&head)[kRecordHeadSize], std::string_view body, uint32_t recordNumber,
                  CMakerFileEntry& entry);

// Summarises the maker file open in file into an empty entry (whose name the
// caller sets): kOk, or one of the summary's codes (a file that cannot be
// read is kSummaryReadFailed).
MakerFileCode ReadMakerSummary(platform::File& file, CMakerFileEntry& entry);
// The same over the maker file's bytes.
MakerFileCode ReadMakerSummary(platform::BoundedReader in, CMakerFileEntry& entry);
// The same for the maker file at path, opened for reading only and with
// writers shut out just for the read, so that a folder that may not be
// written can be summarised too. A file that cannot be opened is
// kSummaryReadFailed.
MakerFileCode ReadMakerSummaryAt(const std::string& path, CMakerFileEntry& entry);

}  // namespace paperfiles
