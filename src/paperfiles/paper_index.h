#pragma once
// The paper index "QMPLHEAD.QPL": opened once per run, held open and locked
// (HeldUserFile), changed in memory (its model, index_model.h) and written
// back in one go by Commit. The new index is written beside the old one,
// flushed, and put in its place in one step, so the file on disk is always a
// whole index, old or new; a failed write keeps the old one. A missing index
// is not created empty: its name is held instead, and the index appears only
// when it is written.
//
// File layout (little-endian; every text ends with a zero byte and is stored
// after its length L, which counts that zero):
//     0  128  FileHeader, tag "qpl", size field = total size
//   128    4  total size = 164 + A + B + C
//   132    8  VersionStamp (refused when its second major number is above 1)
//   140    4  offset of the makers section: 152
//   144    4  offset of the categories section: 156 + A
//   148    4  offset of the main section: 160 + A + B
//   152    4  A, then A bytes of makers list
//         4  B, then B bytes of categories list
//         4  C, then C bytes of main section
// Id/name list: nothing when empty (size 0), else count and count pairs
//   (id, L, name).
// Main section: L1, aux folder name 1, L2, aux folder name 2, tally total,
//   M, M maker-entry records.
// Every record starts with the size of what follows it:
//   maker entry: size, maker id, L, maker name, F, F file entries
//   file entry:  size, L, file name, P, P paper entries
//   paper entry: size, L, paper name, body size, record number, version (8),
//                revision, tally
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/held_user_file.h"
#include "paperfiles/index_model.h"
#include "platform/bounded_reader.h"
#include "platform/file.h"

namespace paperfiles {

inline constexpr size_t kIndexTotalSizeOffset = 128;
inline constexpr size_t kIndexStampOffset = 132;
inline constexpr size_t kIndexMakersOffsetField = 140;
inline constexpr size_t kIndexCategoriesOffsetField = 144;
inline constexpr size_t kIndexMainOffsetField = 148;
inline constexpr size_t kIndexMakersSection = 152;
// A file must be longer than this to be read at all.
inline constexpr uint64_t kIndexMinimumLength = 136;

// Reads the index in file (opened for reading at least; nothing is written
// and no copy is made) into model: true when the whole index was read. What
// was read before a failure stays in the model. A file that cannot be read
// and a lack of memory answer false.
bool ReadIndex(platform::File& file, IndexModel& model);
// The same over the index's bytes from the reader's position on.
bool ReadIndex(platform::BoundedReader in, IndexModel& model);

// The index image Save writes for this model, or nullopt when the model
// cannot be written (a list absent, no maker entry, an aux name absent).
std::optional<std::vector<uint8_t>> BuildIndexImage(const IndexModel& model);

class CPaperIndex : public IndexModel {
 public:
  enum class [[nodiscard]] OpenResult {
    kOpened = 0,        // the file was opened and read
    kCreatedEmpty = 1,  // there was none: the index is empty and the name is held
    kOpenFailed = -1,   // it could be neither opened nor held, or not read (the file is then closed)
  };
  enum class [[nodiscard]] RebuildOpenResult {
    kReadWhole,   // the file was opened and read whole
    kReadInPart,  // opened, but damaged: what was read before the damage is handed back
    kMissing,     // there was none: the name is held, as Open holds it
    kOpenFailed,  // a file is there that cannot be opened (another program holds it, no access)
  };
  enum class [[nodiscard]] CommitResult {
    kCommitFailed = 0,  // the index on disk is the one that was there before (none, for a new one)
    kCommitted = 1,     // written, or nothing to write
  };
  enum class [[nodiscard]] LoadResult { kLoaded = 0, kLoadFailed = 1 };

  explicit CPaperIndex(std::string indexPath) : file_(std::move(indexPath)) {}
  ~CPaperIndex() override;  // frees everything, never writes
  CPaperIndex(const CPaperIndex&) = delete;
  CPaperIndex& operator=(const CPaperIndex&) = delete;

  const std::string& Path() const { return file_.Path(); }
  // Told of the index's replace (nullptr: nobody). Set before Open.
  void SetKeeper(FileKeeper* keeper) { file_.SetKeeper(keeper); }

  OpenResult Open();
  // Holds the index for a rebuild from the maker files: like Open, but a
  // file that cannot be read whole stays open and held too. What could be
  // read of it goes into old, and the model stays empty: Commit then writes
  // the model the caller builds, over a damaged file too.
  RebuildOpenResult OpenForRebuild(IndexModel& old);
  // Writes the index back (when one is held), lets it go and frees the model.
  CommitResult Commit();
  // Lets the file go unwritten; the model stays.
  void Release() { file_.Release(); }

  // The index file read from disk while it is held; nullptr otherwise.
  platform::File* File() { return file_.File(); }

  // Reads the held file into the model.
  LoadResult Load();
  // Writes the model into the replacement and flushes it: the total size,
  // or nothing when the model cannot be written or the write fails. Commit
  // puts it in place.
  [[nodiscard]] std::optional<uint32_t> Save();

 private:
  HeldUserFile file_;
  // Set when Open read an existing file: such an index is left as it is when
  // it holds no maker entry.
  bool readFromDisk_ = false;
};

}  // namespace paperfiles
