#include "paperfiles/paper_index.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "platform/bounded_reader.h"
#include "platform/byte_writer.h"
#include "platform/filesystem.h"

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

bool ReadIdNameList(platform::BoundedReader& in, CIdNameList& list) {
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
  }
  return true;
}

bool ReadPaperEntry(platform::BoundedReader& in, CPaperEntry& paper) {
  return in.Skip(4) && in.Text(paper.name) && in.U32(paper.bodySize) && in.I32(paper.recordNumber) &&
         in.Bytes(paper.version.data(), paper.version.size()) && in.U32(paper.revision) && in.U32(paper.tally);
}

bool ReadFileEntry(platform::BoundedReader& in, CMakerFileEntry& file) {
  int32_t papers = 0;
  if (!in.Skip(4) || !in.Text(file.name) || !in.Count(papers, kPaperEntryMinimumSize)) return false;
  for (int32_t i = 0; i < papers; ++i) {
    file.paperEntries.push_back(std::make_unique<CPaperEntry>());
    if (!ReadPaperEntry(in, *file.paperEntries.back())) return false;
  }
  return true;
}

bool ReadMakerEntry(platform::BoundedReader& in, CMakerEntry& maker) {
  int32_t files = 0;
  if (!in.Skip(4) || !in.I32(maker.makerId) || !in.Text(maker.name) || !in.Count(files, kFileEntryMinimumSize)) {
    return false;
  }
  for (int32_t i = 0; i < files; ++i) {
    maker.fileEntries.push_back(std::make_unique<CMakerFileEntry>());
    if (!ReadFileEntry(in, *maker.fileEntries.back())) return false;
  }
  return true;
}

void WriteIdNameList(platform::ByteWriter& out, const CIdNameList& list) {
  if (list.pairs.empty()) return;
  out.I32(static_cast<int32_t>(list.pairs.size()));
  for (const auto& pair : list.pairs) {
    out.I32(pair->id);
    out.Text(pair->name);
  }
}

void WriteMakerEntry(platform::ByteWriter& out, const CMakerEntry& maker, uint32_t& tallyTotal) {
  const uint64_t makerStart = out.BeginRecord();
  out.I32(maker.makerId);
  out.Text(maker.name);
  out.I32(static_cast<int32_t>(maker.fileEntries.size()));
  for (const auto& file : maker.fileEntries) {
    const uint64_t fileStart = out.BeginRecord();
    out.Text(file->name);
    out.I32(static_cast<int32_t>(file->paperEntries.size()));
    for (const auto& paper : file->paperEntries) {
      const uint64_t paperStart = out.BeginRecord();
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

std::optional<std::vector<uint8_t>> BuildIndexImage(const IndexContents& index) {
  if (!index.makers || !index.categories || index.makerEntries.empty() || !index.auxName1 || !index.auxName2) {
    return std::nullopt;
  }
  platform::ByteWriter out;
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

  const uint64_t makersStart = out.BeginRecord();
  WriteIdNameList(out, *index.makers);
  out.EndRecord(makersStart);
  const uint64_t categoriesStart = out.BeginRecord();
  WriteIdNameList(out, *index.categories);
  out.EndRecord(categoriesStart);

  const uint64_t mainStart = out.BeginRecord();
  out.Text(*index.auxName1);
  out.Text(*index.auxName2);
  const uint64_t tallyOffset = out.Position();
  out.U32(0);
  out.I32(static_cast<int32_t>(index.makerEntries.size()));
  uint32_t tallyTotal = 0;
  for (const auto& maker : index.makerEntries) WriteMakerEntry(out, *maker, tallyTotal);
  out.EndRecord(mainStart);
  out.PutU32At(tallyOffset, tallyTotal);

  if (out.Position() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  const auto total = static_cast<uint32_t>(out.Position());
  out.PutU32At(kHeaderSizeFieldOffset, total);
  out.PutU32At(kIndexTotalSizeOffset, total);
  out.PutU32At(kIndexCategoriesOffsetField, static_cast<uint32_t>(categoriesStart - 4));
  out.PutU32At(kIndexMainOffsetField, static_cast<uint32_t>(mainStart - 4));
  return std::move(out.Bytes());
}

CPaperIndex::CPaperIndex(std::string indexPath) : path(std::move(indexPath)) {}

CPaperIndex::~CPaperIndex() = default;

bool ReadIndex(platform::File& file, IndexContents& contents) {
  try {
    return ReadIndex(platform::BoundedReader(file), contents);
  } catch (const platform::FileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool ReadIndex(platform::BoundedReader in, IndexContents& contents) {
  try {
    if (in.Left() <= kIndexMinimumLength) return false;
    FileHeader header;
    VersionStamp stamp;
    if (!in.Bytes(header.data(), header.size()) || !in.Skip(4) || !in.Bytes(stamp.data(), stamp.size())) return false;
    if (!HeaderHasTag(header.data(), kIndexTag)) return false;
    if (ReadStamp(stamp.data()).secondMajor > kHighestIndexSecondMajor) return false;

    if (!in.Skip(12)) return false;  // the three section offsets: the reader walks the fields instead
    if (!contents.makers) contents.makers = std::make_unique<CIdNameList>();
    if (!ReadIdNameList(in, *contents.makers)) return false;
    if (!contents.categories) contents.categories = std::make_unique<CIdNameList>();
    if (!ReadIdNameList(in, *contents.categories)) return false;

    std::string name1;
    std::string name2;
    if (!in.Skip(4) || !in.Text(name1) || !in.Text(name2) || !in.Skip(4)) return false;
    contents.auxName1 = std::move(name1);
    contents.auxName2 = std::move(name2);

    int32_t makerCount = 0;
    if (!in.Count(makerCount, kMakerEntryMinimumSize)) return false;
    for (int32_t i = 0; i < makerCount; ++i) {
      contents.makerEntries.push_back(std::make_unique<CMakerEntry>());
      if (!ReadMakerEntry(in, *contents.makerEntries.back())) return false;
    }
    return true;
  } catch (const platform::FileError&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

CPaperIndex::HoldResult CPaperIndex::Hold() {
  readFromDisk_ = false;
  replacement_.reset();
  auto file = std::make_unique<platform::File>();
  try {
    file->Open(path, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    // A file that is there but cannot be opened is not a missing index.
    if (platform::GetFileAttributes(path)) return HoldResult::kFailed;
    try {
      replacement_ = std::make_unique<ReplacementFile>(path);
      replacement_->Create();
    } catch (const platform::FileError&) {
      replacement_.reset();
      return HoldResult::kFailed;
    }
    return HoldResult::kMissing;
  }
  indexFile = std::move(file);
  return HoldResult::kOpened;
}

CPaperIndex::OpenResult CPaperIndex::Open() {
  switch (Hold()) {
    case HoldResult::kFailed: return OpenResult::kOpenFailed;
    case HoldResult::kMissing: return OpenResult::kCreatedEmpty;
    case HoldResult::kOpened: break;
  }
  if (Load() != LoadResult::kLoaded) {
    indexFile->Abort();
    indexFile.reset();
    return OpenResult::kOpenFailed;
  }
  readFromDisk_ = true;
  return OpenResult::kOpened;
}

CPaperIndex::RebuildOpenResult CPaperIndex::OpenForRebuild(IndexContents& old) {
  switch (Hold()) {
    case HoldResult::kFailed: return RebuildOpenResult::kOpenFailed;
    case HoldResult::kMissing: return RebuildOpenResult::kMissing;
    case HoldResult::kOpened: break;
  }
  const LoadResult loaded = Load();
  old = std::move(static_cast<IndexContents&>(*this));
  FreeModel();
  return loaded == LoadResult::kLoaded ? RebuildOpenResult::kReadWhole : RebuildOpenResult::kReadInPart;
}

CPaperIndex::LoadResult CPaperIndex::Load() {
  if (!indexFile) return LoadResult::kLoadFailed;
  return ReadIndex(*indexFile, *this) ? LoadResult::kLoaded : LoadResult::kLoadFailed;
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

CPaperIndex::CommitResult CPaperIndex::Commit() {
  CommitResult result = CommitResult::kCommitted;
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
    if (written && replacement_->Replace() != 0) result = CommitResult::kCommitFailed;
    if (!written && !leaveUnchanged) result = CommitResult::kCommitFailed;
    replacement_.reset();  // a replacement not put in place goes
  }
  FreeModel();
  return result;
}

CPaperIndex::AuxNamesResult CPaperIndex::SetAuxNames(const std::optional<std::string>& name1, const std::optional<std::string>& name2) {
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
    return AuxNamesResult::kNotCopied;
  }
  return AuxNamesResult::kCopied;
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
  makers.reset();
  categories.reset();
  auxName1.reset();
  auxName2.reset();
  readFromDisk_ = false;
}

}  // namespace paperfiles
