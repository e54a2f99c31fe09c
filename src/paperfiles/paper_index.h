#pragma once
// The paper index "QMPLHEAD.QPL": opened once per run, held open and locked,
// changed in memory and written back in one go by Commit. The new index is
// written beside the old one, flushed, and put in its place in one step, so
// the file on disk is always a whole index, old or new; a failed write keeps
// the old one. A missing index is not created empty: its replacement is
// made and held instead, and the index appears only when it is written.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "paperfiles/index_records.h"
#include "paperfiles/replacement_file.h"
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

struct AuxNameLengths {
  size_t first = 0;
  size_t second = 0;
};

// What the index holds: its lists, the auxiliary folder names and the maker
// entries.
struct IndexContents {
  std::unique_ptr<CIdNameList> makers;
  std::unique_ptr<CIdNameList> categories;
  std::optional<std::string> auxName1;
  std::optional<std::string> auxName2;
  std::vector<std::unique_ptr<CMakerEntry>> makerEntries;
};

// Reads the index in file (opened for reading at least; nothing is written
// and no copy is made) into contents: true when the whole index was read.
// File errors and a lack of memory answer false.
bool ReadIndex(platform::File& file, IndexContents& contents);
// The same over the index's bytes from the reader's position on.
bool ReadIndex(platform::BoundedReader in, IndexContents& contents);

class CPaperIndex : public IndexContents {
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
  enum class [[nodiscard]] AuxNamesResult { kNotCopied = 0, kCopied = 1 };

  explicit CPaperIndex(std::string indexPath);
  virtual ~CPaperIndex();  // frees everything, never writes
  CPaperIndex(const CPaperIndex&) = delete;
  CPaperIndex& operator=(const CPaperIndex&) = delete;

  OpenResult Open();
  // Holds the index for a rebuild from the maker files: like Open, but a
  // file that cannot be read whole stays open and held too. What could be
  // read of it goes into old, and the model stays empty: Commit then writes
  // the model the caller builds, over a damaged file too.
  RebuildOpenResult OpenForRebuild(IndexContents& old);
  // Writes the index back (when one is open), closes it and frees the model.
  CommitResult Commit();

  // Each name given replaces the stored one; kNotCopied when a copy fails.
  AuxNamesResult SetAuxNames(const std::optional<std::string>& name1, const std::optional<std::string>& name2);
  // The lengths of both names (without their zero); each name is copied into
  // the buffer given for it. A name the index does not hold counts as empty.
  AuxNameLengths GetAuxNames(std::string* name1, std::string* name2) const;

  // Reads the open file into the model.
  LoadResult Load();
  // Writes the model into the replacement file and flushes it: the total
  // size, or 0 on failure. Commit puts it in place.
  [[nodiscard]] uint32_t Save();

  // The open file while an index read from disk is open.
  std::unique_ptr<platform::File> indexFile;
  std::string path;

 private:
  void FreeModel();
  enum class HoldResult { kOpened, kMissing, kFailed };
  // Opens the file for exclusive access, or holds its name when there is
  // none (its replacement is made and held).
  HoldResult Hold();

  // Set when Open read an existing file: such an index is left as it is when
  // it holds no maker entry.
  bool readFromDisk_ = false;
  // The new index while it is written; made by Open for a missing index.
  std::unique_ptr<ReplacementFile> replacement_;
};

// The index image Save writes for this model, or nullopt when the model
// cannot be written (a list absent, no maker entry, an aux name absent).
std::optional<std::vector<uint8_t>> BuildIndexImage(const IndexContents& index);

}  // namespace paperfiles
