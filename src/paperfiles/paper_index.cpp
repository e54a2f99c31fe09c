#include "paperfiles/paper_index.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "platform/filesystem.h"
#include "text/byte_io.h"

namespace paperfiles {
namespace {

constexpr char kIndexTag[] = "qpl";
constexpr uint16_t kHighestIndexSecondMajor = 1;

// Smallest size of each record with empty names: what a count is checked
// against before anything is read.
constexpr uint64_t kPairMinimumSize = 8;          // id, L
constexpr uint64_t kMakerEntryMinimumSize = 16;   // size, id, L, F
constexpr uint64_t kFileEntryMinimumSize = 12;    // size, L, P
constexpr uint64_t kPaperEntryMinimumSize = 32;   // size, L, body size, number, version, revision, tally

// Reads the index field by field through a window onto the file, refusing
// any field longer than what is left of the file.
class BoundedReader {
 public:
  explicit BoundedReader(platform::File& file) : file_(file), length_(file.Length()) {}

  uint64_t Left() const { return length_ - position_; }

  bool Bytes(uint8_t* out, size_t count) {
    if (count > Left()) return false;
    while (count > 0) {
      if (bufferPos_ == buffer_.size() && !Refill()) return false;
      const size_t chunk = std::min(count, buffer_.size() - bufferPos_);
      std::copy_n(buffer_.data() + bufferPos_, chunk, out);
      bufferPos_ += chunk;
      position_ += chunk;
      out += chunk;
      count -= chunk;
    }
    return true;
  }

  bool Skip(size_t count) {
    uint8_t scratch[16];
    while (count > 0) {
      const size_t chunk = std::min(count, sizeof scratch);
      if (!Bytes(scratch, chunk)) return false;
      count -= chunk;
    }
    return true;
  }

  bool U32(uint32_t& out) {
    uint8_t bytes[4];
    if (!Bytes(bytes, 4)) return false;
    out = text::ReadU32LE(bytes);
    return true;
  }

  bool I32(int32_t& out) {
    uint32_t value = 0;
    if (!U32(value)) return false;
    out = static_cast<int32_t>(value);
    return true;
  }

  // A count of records of at least minimumSize bytes each that what is left
  // of the file can hold.
  bool Count(int32_t& out, uint64_t minimumSize) {
    if (!I32(out)) return false;
    return out >= 0 && static_cast<uint64_t>(out) <= Left() / minimumSize;
  }

  // L and L bytes of text; the text ends at its first zero byte.
  bool Text(std::string& out) {
    uint32_t length = 0;
    if (!U32(length) || length > Left()) return false;
    std::string bytes(length, '\0');
    if (!Bytes(reinterpret_cast<uint8_t*>(bytes.data()), length)) return false;
    bytes.resize(std::min<size_t>(bytes.find('\0'), length));
    out = std::move(bytes);
    return true;
  }

 private:
  bool Refill() {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBufferSize, Left()));
    buffer_.resize(want);
    bufferPos_ = 0;
    // A file that shrank under us reads short: that is a failed read too.
    return want > 0 && file_.Read(buffer_.data(), want) == want;
  }

  static constexpr size_t kBufferSize = 64 * 1024;
  platform::File& file_;
  uint64_t length_;
  uint64_t position_ = 0;
  std::vector<uint8_t> buffer_;
  size_t bufferPos_ = 0;
};

bool ReadIdNameList(BoundedReader& in, CIdNameList& list) {
  list.Clear();
  uint32_t size = 0;
  if (!in.U32(size)) return false;
  if (size == 0) return true;  // an empty list is stored as nothing at all
  int32_t count = 0;
  if (!in.Count(count, kPairMinimumSize)) return false;
  for (int32_t i = 0; i < count; ++i) {
    auto pair = std::make_unique<CIdNamePair>();
    if (!in.I32(pair->id) || !in.Text(pair->name)) return false;
    // Pairs stay in stored order, so that the list is written back as it was.
    list.pairs.push_back(std::move(pair));
    ++list.count;
  }
  return true;
}

bool ReadPaperEntry(BoundedReader& in, CPaperEntry& paper) {
  return in.Skip(4) && in.Text(paper.name) && in.U32(paper.bodySize) && in.I32(paper.recordNumber) &&
         in.Bytes(paper.version.data(), paper.version.size()) && in.U32(paper.revision) && in.U32(paper.tally);
}

bool ReadFileEntry(BoundedReader& in, CMakerFileEntry& file) {
  int32_t papers = 0;
  if (!in.Skip(4) || !in.Text(file.name) || !in.Count(papers, kPaperEntryMinimumSize)) return false;
  for (int32_t i = 0; i < papers; ++i) {
    file.paperEntries.push_back(std::make_unique<CPaperEntry>());
    ++file.paperCount;
    if (!ReadPaperEntry(in, *file.paperEntries.back())) return false;
  }
  return true;
}

bool ReadMakerEntry(BoundedReader& in, CMakerEntry& maker) {
  int32_t files = 0;
  if (!in.Skip(4) || !in.I32(maker.makerId) || !in.Text(maker.name) || !in.Count(files, kFileEntryMinimumSize)) {
    return false;
  }
  for (int32_t i = 0; i < files; ++i) {
    maker.fileEntries.push_back(std::make_unique<CMakerFileEntry>());
    ++maker.fileCount;
    if (!ReadFileEntry(in, *maker.fileEntries.back())) return false;
  }
  return true;
}

// Builds the image of the index in memory; the size fields are filled once
// each record is complete.
class ImageWriter {
 public:
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t>& Bytes() { return bytes_; }

  void Raw(const uint8_t* data, size_t count) { bytes_.insert(bytes_.end(), data, data + count); }
  void U32(uint32_t value) {
    uint8_t field[4];
    text::WriteU32LE(field, value);
    Raw(field, 4);
  }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void PutU32At(size_t offset, uint32_t value) { text::WriteU32LE(bytes_.data() + offset, value); }
  // L and the text with its zero.
  void Text(const std::string& value) {
    U32(static_cast<uint32_t>(value.size() + 1));
    Raw(reinterpret_cast<const uint8_t*>(value.data()), value.size());
    bytes_.push_back(0);
  }
  // A size field to be filled by EndRecord.
  size_t BeginRecord() {
    U32(0);
    return bytes_.size();
  }
  void EndRecord(size_t start) { PutU32At(start - 4, static_cast<uint32_t>(bytes_.size() - start)); }

 private:
  std::vector<uint8_t> bytes_;
};

void WriteIdNameList(ImageWriter& out, const CIdNameList& list) {
  if (list.pairs.empty()) return;
  out.I32(static_cast<int32_t>(list.pairs.size()));
  for (const auto& pair : list.pairs) {
    out.I32(pair->id);
    out.Text(pair->name);
  }
}

void WriteMakerEntry(ImageWriter& out, const CMakerEntry& maker, uint32_t& tallyTotal) {
  const size_t makerStart = out.BeginRecord();
  out.I32(maker.makerId);
  out.Text(maker.name);
  out.I32(static_cast<int32_t>(maker.fileEntries.size()));
  for (const auto& file : maker.fileEntries) {
    const size_t fileStart = out.BeginRecord();
    out.Text(file->name);
    out.I32(static_cast<int32_t>(file->paperEntries.size()));
    for (const auto& paper : file->paperEntries) {
      const size_t paperStart = out.BeginRecord();
      out.Text(paper->name);
      out.U32(paper->bodySize);
      out.I32(paper->recordNumber);
      out.Raw(paper->version.data(), paper->version.size());
      out.U32(paper->revision);
      out.U32(paper->tally);
      out.EndRecord(paperStart);
      tallyTotal += paper->tally + 1;
    }
    out.EndRecord(fileStart);
  }
  out.EndRecord(makerStart);
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildIndexImage(const CPaperIndex& index) {
  if (!index.makers || !index.categories || index.makerEntries.empty() || !index.auxName1 || !index.auxName2) {
    return std::nullopt;
  }
  ImageWriter out;
  FileHeader header;
  MakeFileHeader(header, 1, 1, kIndexTag);
  VersionStamp stamp;
  MakeVersionStamp(stamp);
  out.Raw(header.data(), header.size());
  out.U32(0);  // total size, filled at the end
  out.Raw(stamp.data(), stamp.size());
  out.U32(kIndexMakersSection);
  out.U32(0);  // categories offset
  out.U32(0);  // main offset

  const size_t makersStart = out.BeginRecord();
  WriteIdNameList(out, *index.makers);
  out.EndRecord(makersStart);
  const size_t categoriesStart = out.BeginRecord();
  WriteIdNameList(out, *index.categories);
  out.EndRecord(categoriesStart);

  const size_t mainStart = out.BeginRecord();
  out.Text(*index.auxName1);
  out.Text(*index.auxName2);
  const size_t tallyOffset = out.Size();
  out.U32(0);
  out.I32(static_cast<int32_t>(index.makerEntries.size()));
  uint32_t tallyTotal = 0;
  for (const auto& maker : index.makerEntries) WriteMakerEntry(out, *maker, tallyTotal);
  out.EndRecord(mainStart);
  out.PutU32At(tallyOffset, tallyTotal);

  if (out.Size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const auto total = static_cast<uint32_t>(out.Size());
  out.PutU32At(kHeaderSizeFieldOffset, total);
  out.PutU32At(kIndexTotalSizeOffset, total);
  out.PutU32At(kIndexCategoriesOffsetField, static_cast<uint32_t>(categoriesStart - 4));
  out.PutU32At(kIndexMainOffsetField, static_cast<uint32_t>(mainStart - 4));
  return std::move(out.Bytes());
}

CPaperIndex::CPaperIndex(std::string indexPath) : path(std::move(indexPath)) {}

CPaperIndex::~CPaperIndex() = default;

int CPaperIndex::Open() {
  readFromDisk_ = false;
  replacement_.reset();
  auto file = std::make_unique<platform::File>();
  try {
    file->Open(path, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    // A file that is there but cannot be opened is not a missing index.
    if (platform::GetFileAttributes(path)) return -1;
    try {
      replacement_ = std::make_unique<ReplacementFile>(path);
      replacement_->Create();
    } catch (const platform::FileError&) {
      replacement_.reset();
      return -1;
    }
    return 1;
  }
  indexFile = std::move(file);
  if (Load() != 0) {
    indexFile->Abort();
    indexFile.reset();
    return -1;
  }
  readFromDisk_ = true;
  return 0;
}

int CPaperIndex::Load() {
  if (!indexFile) return 1;
  try {
    if (indexFile->Length() <= kIndexMinimumLength) return 1;
    indexFile->Seek(0);
    BoundedReader in(*indexFile);
    FileHeader header;
    VersionStamp stamp;
    if (!in.Bytes(header.data(), header.size()) || !in.Skip(4) || !in.Bytes(stamp.data(), stamp.size())) return 1;
    if (!HeaderHasTag(header.data(), kIndexTag)) return 1;
    if (ReadStamp(stamp.data()).secondMajor > kHighestIndexSecondMajor) return 1;

    if (!in.Skip(12)) return 1;  // the three section offsets: the reader walks the fields instead
    if (!makers) makers = std::make_unique<CIdNameList>();
    if (!ReadIdNameList(in, *makers)) return 1;
    if (!categories) categories = std::make_unique<CIdNameList>();
    if (!ReadIdNameList(in, *categories)) return 1;

    std::string name1;
    std::string name2;
    if (!in.Skip(4) || !in.Text(name1) || !in.Text(name2) || !in.Skip(4)) return 1;
    auxName1 = std::move(name1);
    auxName2 = std::move(name2);

    int32_t makerCount = 0;
    if (!in.Count(makerCount, kMakerEntryMinimumSize)) return 1;
    for (int32_t i = 0; i < makerCount; ++i) {
      makerEntries.push_back(std::make_unique<CMakerEntry>());
      ++makerEntryCount;
      if (!ReadMakerEntry(in, *makerEntries.back())) return 1;
    }
    return 0;
  } catch (const platform::FileError&) {
    return 1;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

uint32_t CPaperIndex::Save() {
  if (!indexFile && !replacement_) return 0;
  try {
    const auto image = BuildIndexImage(*this);
    if (!image) return 0;
    if (!replacement_) replacement_ = std::make_unique<ReplacementFile>(path);
    if (!replacement_->IsOpen()) replacement_->Create();
    platform::File& out = replacement_->File();
    out.Seek(0);
    out.Write(image->data(), image->size());
    replacement_->Finish();
    return static_cast<uint32_t>(image->size());
  } catch (const platform::FileError&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

int CPaperIndex::Commit() {
  int result = 1;
  if (indexFile || replacement_) {
    // An index read from disk that holds no maker entry is left as it is:
    // writing it is impossible and deleting it would lose its lists.
    const bool leaveUnchanged = readFromDisk_ && makerEntries.empty();
    const bool written = !leaveUnchanged && Save() != 0;
    // The old index is let go only for the instant of the replace. It was
    // only read, so a failing close loses nothing.
    if (indexFile) {
      try {
        indexFile->Close();
      } catch (const platform::FileError&) {
      }
    }
    indexFile.reset();
    if (written && replacement_->Replace() != 0) result = 0;
    if (!written && !leaveUnchanged) result = 0;
    replacement_.reset();  // a replacement not put in place goes
  }
  FreeModel();
  return result;
}

int CPaperIndex::SetAuxNames(const std::optional<std::string>& name1, const std::optional<std::string>& name2) {
  try {
    if (name1) {
      auxName1.reset();
      auxName1 = *name1;
    }
    if (name2) {
      auxName2.reset();
      auxName2 = *name2;
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

AuxNameLengths CPaperIndex::GetAuxNames(std::string* name1, std::string* name2) const {
  static const std::string kNone;
  const std::string& first = auxName1 ? *auxName1 : kNone;
  const std::string& second = auxName2 ? *auxName2 : kNone;
  if (name1) *name1 = first;
  if (name2) *name2 = second;
  return {first.size(), second.size()};
}

void CPaperIndex::FreeModel() {
  makerEntries.clear();
  makerEntryCount = 0;
  makers.reset();
  categories.reset();
  auxName1.reset();
  auxName2.reset();
  readFromDisk_ = false;
}

}  // namespace paperfiles
