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

std::optional<std::vector<uint8_t>> BuildIndexImage(const IndexModel& index) {
  if (!index.Makers() || !index.Categories() || index.MakerEntries().empty() || !index.AuxName1() ||
      !index.AuxName2()) {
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
  WriteIdNameList(out, *index.Makers());
  out.EndRecord(makersStart);
  const uint64_t categoriesStart = out.BeginRecord();
  WriteIdNameList(out, *index.Categories());
  out.EndRecord(categoriesStart);

  const uint64_t mainStart = out.BeginRecord();
  out.Text(*index.AuxName1());
  out.Text(*index.AuxName2());
  const uint64_t tallyOffset = out.Position();
  out.U32(0);
  out.I32(static_cast<int32_t>(index.MakerEntries().size()));
  uint32_t tallyTotal = 0;
  for (const auto& maker : index.MakerEntries()) WriteMakerEntry(out, *maker, tallyTotal);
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

bool ReadIndex(platform::File& file, IndexModel& model) {
  try {
    return ReadIndex(platform::BoundedReader(file), model);
  } catch (const std::bad_alloc&) {
    return false;  // the reader's buffer, as below
  }
}

bool ReadIndex(platform::BoundedReader in, IndexModel& model) {
  try {
    if (!in.LengthStatus() || in.Left() <= kIndexMinimumLength) return false;
    FileHeader header;
    VersionStamp stamp;
    if (!in.Bytes(header.data(), header.size()) || !in.Skip(4) || !in.Bytes(stamp.data(), stamp.size())) return false;
    if (!HeaderHasTag(header.data(), kIndexTag)) return false;
    if (ReadStamp(stamp.data()).secondMajor > kHighestIndexSecondMajor) return false;

    if (!in.Skip(12)) return false;  // the three section offsets: the reader walks the fields instead
    if (!model.makers_) model.makers_ = std::make_unique<CIdNameList>();
    if (!ReadIdNameList(in, *model.makers_)) return false;
    if (!model.categories_) model.categories_ = std::make_unique<CIdNameList>();
    if (!ReadIdNameList(in, *model.categories_)) return false;

    std::string name1;
    std::string name2;
    if (!in.Skip(4) || !in.Text(name1) || !in.Text(name2) || !in.Skip(4)) return false;
    model.auxName1_ = std::move(name1);
    model.auxName2_ = std::move(name2);

    int32_t makerCount = 0;
    if (!in.Count(makerCount, kMakerEntryMinimumSize)) return false;
    for (int32_t i = 0; i < makerCount; ++i) {
      // Listed as the file lists it: the makers list is not touched.
      model.makerEntries_.push_back(std::make_unique<CMakerEntry>());
      if (!ReadMakerEntry(in, *model.makerEntries_.back())) return false;
    }
    return true;
  } catch (const std::bad_alloc&) {
    // A name that cannot be had in memory makes the read fail, as the index
    // has it.
    return false;
  }
}

CPaperIndex::~CPaperIndex() = default;

CPaperIndex::OpenResult CPaperIndex::Open() {
  readFromDisk_ = false;
  switch (file_.Hold()) {
    case HeldUserFile::HoldResult::kFailed:
      return OpenResult::kOpenFailed;
    case HeldUserFile::HoldResult::kMissing:
      return OpenResult::kCreatedEmpty;
    case HeldUserFile::HoldResult::kHeld:
      break;
  }
  if (Load() != LoadResult::kLoaded) {
    file_.Release();
    return OpenResult::kOpenFailed;
  }
  readFromDisk_ = true;
  return OpenResult::kOpened;
}

CPaperIndex::RebuildOpenResult CPaperIndex::OpenForRebuild(IndexModel& old) {
  readFromDisk_ = false;
  switch (file_.Hold()) {
    case HeldUserFile::HoldResult::kFailed:
      return RebuildOpenResult::kOpenFailed;
    case HeldUserFile::HoldResult::kMissing:
      return RebuildOpenResult::kMissing;
    case HeldUserFile::HoldResult::kHeld:
      break;
  }
  const LoadResult loaded = Load();
  old = std::move(static_cast<IndexModel&>(*this));
  Clear();
  return loaded == LoadResult::kLoaded ? RebuildOpenResult::kReadWhole : RebuildOpenResult::kReadInPart;
}

CPaperIndex::LoadResult CPaperIndex::Load() {
  platform::File* file = file_.File();
  if (!file) return LoadResult::kLoadFailed;
  return ReadIndex(*file, *this) ? LoadResult::kLoaded : LoadResult::kLoadFailed;
}

std::optional<uint32_t> CPaperIndex::Save() {
  if (!file_.Holds()) return std::nullopt;
  try {
    const std::optional<std::vector<uint8_t>> image = BuildIndexImage(*this);
    if (!image) return std::nullopt;
    const platform::Expected<platform::File*> out = file_.Replacement();
    if (!out || !(*out)->Seek(0) || !(*out)->Write(image->data(), image->size()) || !file_.FinishReplacement())
      return std::nullopt;
    return static_cast<uint32_t>(image->size());
  } catch (const std::bad_alloc&) {
    // The image is made whole in memory: without it nothing is written, and
    // the commit fails as for a write that fails.
    return std::nullopt;
  }
}

CPaperIndex::CommitResult CPaperIndex::Commit() {
  CommitResult result = CommitResult::kCommitted;
  if (file_.Holds()) {
    // An index read from disk that holds no maker entry is left as it is:
    // writing it is impossible and deleting it would lose its lists.
    const bool leaveUnchanged = readFromDisk_ && MakerEntries().empty();
    const bool written = !leaveUnchanged && Save().has_value();
    if (written && !file_.PutReplacementInPlace(platform::FolderFlush::kNow, HeldUserFile::AfterReplace::kLetGo))
      result = CommitResult::kCommitFailed;
    if (!written && !leaveUnchanged) result = CommitResult::kCommitFailed;
    file_.Release();  // a replacement not put in place goes
  }
  Clear();
  readFromDisk_ = false;
  return result;
}

}  // namespace paperfiles
