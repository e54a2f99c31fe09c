#include "paperfiles/maker_file.h"

#include <algorithm>
#include <limits>
#include <new>

#include "paperfiles/buffered_file_io.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/paper_body.h"
#include "platform/filesystem.h"
#include "text/byte_io.h"
#include "text/sjis.h"

namespace paperfiles {

namespace {

using platform::FileError;
using platform::OpenMode;
using platform::ShareMode;

constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

void CloseQuietly(std::unique_ptr<platform::File>& file) {
  if (!file) return;
  try {
    file->Close();
  } catch (const FileError&) {
    // Closed all the same.
  }
  file.reset();
}

// The 144 bytes up to the offset table, and what the file's length allows.
struct MakerPrologue {
  enum class Verdict { kOk, kTooShort, kBadTag, kBadCount };
  Verdict verdict = Verdict::kOk;
  int32_t count = 0;
  uint64_t recordsAt = 0;  // where the record area starts
};

MakerPrologue ReadPrologue(platform::File& file, uint64_t length) {
  MakerPrologue result;
  if (length <= kMakerMinimumLength) {
    result.verdict = MakerPrologue::Verdict::kTooShort;
    return result;
  }
  uint8_t prologue[kMakerOffsetTableOffset] = {};
  file.Seek(0);
  const size_t got = file.Read(prologue, sizeof prologue);
  if (!HeaderHasTag(prologue, kMakerFileTag)) {
    result.verdict = MakerPrologue::Verdict::kBadTag;
    return result;
  }
  result.count = text::ReadI32LE(prologue + kMakerCountOffset);
  // The count must be there, and the file must hold its offset table and at
  // least a record head for every record it announces.
  const bool countReadable = got == sizeof prologue && result.count >= 0;
  if (!countReadable) {
    result.verdict = MakerPrologue::Verdict::kBadCount;
    return result;
  }
  result.recordsAt = MakerFilePrefixSize(static_cast<uint64_t>(result.count));
  if (result.count > 0 &&
      (result.recordsAt > length || (length - result.recordsAt) / kRecordHeadSize < static_cast<uint64_t>(result.count)))
    result.verdict = MakerPrologue::Verdict::kBadCount;
  return result;
}

// A file cut short (a torn copy from elsewhere) has offsets that point past
// its end: it is refused rather than read as records it does not hold.
bool OffsetTableFits(platform::File& file, const MakerPrologue& prologue, uint64_t length) {
  if (prologue.recordsAt > length) return false;
  const uint64_t area = length - prologue.recordsAt;
  BufferedReader reader(file, kMakerOffsetTableOffset, 64 * 1024);
  uint8_t field[4];
  for (int64_t k = 0; k <= prologue.count; ++k) {
    reader.ReadExact(field, sizeof field);
    if (text::ReadU32LE(field) > area) return false;
  }
  return true;
}

// Reads one record's head and body; false when the file cannot hold them.
bool ReadRecord(BufferedReader& reader, uint64_t length, uint8_t (&head)[kRecordHeadSize], std::string& body) {
  if (reader.Position() > length || length - reader.Position() < kRecordHeadSize) return false;
  reader.ReadExact(head, kRecordHeadSize);
  const uint32_t size = text::ReadU32LE(head + kRecordBodySizeOffset);
  if (size > length - reader.Position()) return false;
  body.resize(size);
  reader.ReadExact(body.data(), size);
  return true;
}

// Taking rule: version major, then minor, then revision, unsigned; the first
// that differs decides.
int CompareVersions(const VersionStamp& a, uint32_t revisionA, const VersionStamp& b, uint32_t revisionB) {
  const StampFields x = ReadStamp(a.data());
  const StampFields y = ReadStamp(b.data());
  if (x.major != y.major) return x.major < y.major ? -1 : 1;
  if (x.minor != y.minor) return x.minor < y.minor ? -1 : 1;
  if (revisionA != revisionB) return revisionA < revisionB ? -1 : 1;
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = text::FindLastBackslash(path);
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

CMakerFile::CMakerFile(std::string path, int replaceEqual) : path_(std::move(path)), replaceEqual_(replaceEqual) {}

CMakerFile::~CMakerFile() {
  // Callers close first; closing here too keeps a forgotten temporary copy
  // from staying behind.
  if (makerFile_ || tempCopy_) Close();
}

int CMakerFile::Open() {
  makerFile_ = std::make_unique<platform::File>();
  tempCopy_ = std::make_unique<platform::File>();
  replacement_.reset();
  if (const int code = OpenTempCopy()) return code;

  byName_.clear();
  sameName_.clear();
  indexed_ = false;
  records_.clear();
  liveCount_ = 0;
  recordCount_ = 0;
  tempEnd_ = 0;
  loadedRecords_ = 0;
  loadedBytes_ = 0;
  try {
    makerFile_->Open(path_, OpenMode::kReadWrite, ShareMode::kExclusive);
  } catch (const FileError&) {
    try {
      if (platform::GetFileAttributes(path_)) {
        // It exists: a second try, for a failure that passed. A file found
        // now is loaded, so that a save cannot drop its papers.
        makerFile_->Open(path_, OpenMode::kReadWrite, ShareMode::kExclusive);
      } else {
        // A new maker file is not created empty: its replacement is made now
        // and held, and the file appears, whole, when it is saved.
        makerFile_.reset();
        replacement_ = std::make_unique<ReplacementFile>(path_);
        replacement_->Create();
        return 0;
      }
    } catch (const FileError&) {
      makerFile_.reset();
      Close();
      return kMakerFileOpenFailed;
    }
  }
  return Load();
}

int CMakerFile::OpenTempCopy() {
  if (!tempPath_.empty()) {
    try {
      tempCopy_->Open(tempPath_, OpenMode::kWorkFile, ShareMode::kExclusive);
      return 0;
    } catch (const FileError&) {
      return kTempCopyReopenFailed;
    }
  }
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) return kNoTempCopyName;
  const std::string base = temp + kTempCopyPrefix;
  for (int n = 0; n < kTempCopyNameCount; ++n) {
    // One call both tests the name and takes it: a name in use is skipped.
    try {
      tempCopy_->Open(base + std::to_string(n), OpenMode::kCreateNew, ShareMode::kExclusive);
      tempPath_ = base + std::to_string(n);
      return 0;
    } catch (const FileError&) {
    }
  }
  return kNoTempCopyName;
}

int CMakerFile::Load() {
  try {
    platform::File& file = *makerFile_;
    const uint64_t length = file.Length();
    const MakerPrologue prologue = ReadPrologue(file, length);
    switch (prologue.verdict) {
      case MakerPrologue::Verdict::kTooShort: return kMakerFileTooShort;
      case MakerPrologue::Verdict::kBadTag: return kMakerFileBadTag;
      case MakerPrologue::Verdict::kBadCount: return kMakerFileLoadFailed;
      case MakerPrologue::Verdict::kOk: break;
    }
    if (!OffsetTableFits(file, prologue, length)) return kMakerFileLoadFailed;

    // Room for the records up front (the count was checked against the
    // file's length; the cap keeps a large odd file from reserving much).
    const auto expected = std::min<size_t>(static_cast<size_t>(prologue.count), 1u << 20);
    records_.reserve(expected);
    BufferedReader reader(file, prologue.recordsAt);
    BufferedWriter writer(*tempCopy_, 0);
    uint8_t head[kRecordHeadSize];
    std::string body;
    for (int32_t i = 0; i < prologue.count; ++i) {
      if (!ReadRecord(reader, length, head, body)) return kMakerFileLoadFailed;
      writer.Write(head, kRecordHeadSize);
      writer.Write(body.data(), body.size());

      auto record = std::make_unique<CPaperRecord>();
      record->name = BodyText(body, kBodyPaperNameOffset);
      std::copy(head + kRecordVersionOffset, head + kRecordVersionOffset + kVersionStampSize, record->version.begin());
      record->revision = text::ReadU32LE(head + kRecordRevisionOffset);
      record->recordLength = static_cast<int64_t>(body.size()) + static_cast<int64_t>(kRecordHeadSize);
      const auto index = static_cast<int64_t>(records_.size());
      record->sortKeyRecord = index;
      if (index > 0) {
        const int64_t previousKey = records_.back()->sortKeyRecord;
        if (text::CompareCodeOrder(record->name, records_[previousKey]->name) <= 0)
          record->sortKeyRecord = previousKey;
      }
      AppendRecord(std::move(record));
      ++recordCount_;
      ++liveCount_;
    }
    writer.Flush();
    tempEnd_ = writer.Position();
    loadedRecords_ = prologue.count;
    loadedBytes_ = tempEnd_;
    return 0;
  } catch (const FileError&) {
    return kMakerFileLoadFailed;
  } catch (const std::bad_alloc&) {
    return kLoadBufferNotObtained;
  }
}

void CMakerFile::AppendRecord(std::unique_ptr<CPaperRecord> record) {
  if (records_.size() == records_.capacity()) records_.reserve(std::max<size_t>(64, 2 * records_.capacity()));
  if (indexed_) sameName_.reserve(records_.capacity());
  records_.push_back(std::move(record));  // cannot throw: room was reserved
  if (!indexed_) return;
  try {
    LinkByName(static_cast<int64_t>(records_.size()) - 1);
  } catch (...) {
    records_.pop_back();  // not indexed: take it back out
    throw;
  }
}

// Room in sameName_ must have been reserved.
void CMakerFile::LinkByName(int64_t index) {
  auto [slot, inserted] = byName_.try_emplace(records_[index]->name, NameSlot{index, index});
  if (!inserted) sameName_[slot->second.last] = index;
  slot->second.last = index;
  sameName_.push_back(-1);
}

CPaperRecord* CMakerFile::FirstLiveNamed(std::string_view name) {
  if (!indexed_) {
    byName_.clear();
    sameName_.clear();
    byName_.reserve(records_.size());
    sameName_.reserve(records_.capacity());
    for (int64_t i = 0; i < static_cast<int64_t>(records_.size()); ++i) LinkByName(i);
    indexed_ = true;
  }
  const auto found = byName_.find(name);
  if (found == byName_.end()) return nullptr;
  NameSlot& slot = found->second;
  int64_t at = slot.first;
  while (at >= 0 && records_[at]->live == 0) at = sameName_[at];
  if (at < 0) return nullptr;
  slot.first = at;
  return records_[at].get();
}

int CMakerFile::AddPaper(const CPaperDefinition& definition) {
  if (!HoldsFile()) return 0;
  const std::optional<std::string>& body = definition.GetBody();
  if (!body || body->size() > kMaxU32) return 0;
  try {
    auto record = std::make_unique<CPaperRecord>();
    record->name = BodyText(*body, kBodyPaperNameOffset);
    record->version = definition.GetVersion();
    record->revision = BodyU32(*body, kBodyRevisionOffset);
    record->recordLength = static_cast<int64_t>(body->size()) + static_cast<int64_t>(kRecordHeadSize);

    CPaperRecord* replaced = FirstLiveNamed(record->name);
    if (replaced != nullptr) {
      const int order = CompareVersions(record->version, record->revision, replaced->version, replaced->revision);
      const bool take = order > 0 || (order == 0 && replaceEqual_ != 0);
      if (!take) return 1;
    }

    uint8_t head[kRecordHeadSize];
    std::copy(record->version.begin(), record->version.end(), head + kRecordVersionOffset);
    text::WriteU32LE(head + kRecordRevisionOffset, record->revision);
    text::WriteU32LE(head + kRecordBodySizeOffset, static_cast<uint32_t>(body->size()));
    tempCopy_->Seek(tempEnd_);
    tempCopy_->Write(head, kRecordHeadSize);
    tempCopy_->Write(body->data(), body->size());

    // Bytes past tempEnd_ count for nothing until the bookkeeping below is
    // done, so a failure up to here leaves the object as it was.
    record->sourcePath = definition.GetPath();
    record->sortKeyRecord = static_cast<int64_t>(records_.size());
    const int64_t length = record->recordLength;
    AppendRecord(std::move(record));
    if (replaced != nullptr) {
      replaced->live = 0;
      --liveCount_;
    }
    tempEnd_ += static_cast<uint64_t>(length);
    ++recordCount_;
    ++liveCount_;
    return 2;
  } catch (const FileError&) {
    return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

void CMakerFile::SetAttachmentPaths(const std::string& auxFolder1, const std::string& auxFolder2,
                                    const std::string& sourceSubfolder1, const std::string& sourceSubfolder2) {
  attachmentCopier_.reset();
  attachmentCopier_ = std::make_unique<CAttachmentCopier>(auxFolder1, auxFolder2, sourceSubfolder1, sourceSubfolder2);
}

void CMakerFile::ReleaseAttachmentPaths() { attachmentCopier_.reset(); }

std::vector<int64_t> CMakerFile::OutputOrder() const {
  // Loaded records already stand in ascending key order; added records are
  // sorted by name (stable, so equal names keep the order they came in) and
  // merged in, each after every loaded record of an equal key.
  std::vector<int64_t> added;
  added.reserve(records_.size() - static_cast<size_t>(loadedRecords_));
  for (int64_t i = loadedRecords_; i < static_cast<int64_t>(records_.size()); ++i) added.push_back(i);
  std::stable_sort(added.begin(), added.end(), [this](int64_t a, int64_t b) {
    return text::CompareCodeOrder(records_[a]->name, records_[b]->name) < 0;
  });

  std::vector<int64_t> order;
  order.reserve(records_.size());
  int64_t loaded = 0;
  size_t next = 0;
  while (loaded < loadedRecords_ && next < added.size()) {
    const std::string& key = records_[records_[loaded]->sortKeyRecord]->name;
    if (text::CompareCodeOrder(records_[added[next]]->name, key) < 0)
      order.push_back(added[next++]);
    else
      order.push_back(loaded++);
  }
  while (loaded < loadedRecords_) order.push_back(loaded++);
  while (next < added.size()) order.push_back(added[next++]);
  return order;
}

bool CMakerFile::HoldsFile() const {
  const bool held = (makerFile_ && makerFile_->IsOpen()) || (replacement_ && replacement_->IsOpen());
  return held && tempCopy_ && tempCopy_->IsOpen();
}

void CMakerFile::WriteEmptyForm(platform::File& out) {
  FileHeader header;
  MakeFileHeader(header, 1, 1, kMakerFileTag);
  VersionStamp stamp;
  MakeVersionStamp(stamp);
  std::string bytes(header.begin(), header.end());
  bytes.append(4, '\0');  // total size
  bytes.append(stamp.begin(), stamp.end());
  bytes.append(4, '\0');  // N
  bytes.append(4, '\0');  // the one offset
  out.Seek(0);
  out.Write(bytes.data(), bytes.size());
}

bool CMakerFile::WriteSavedFile(platform::File& file, const std::vector<int64_t>& order) {
  const auto count = static_cast<uint64_t>(liveCount_);
  std::vector<uint32_t> offsets;
  offsets.reserve(count + 1);
  offsets.push_back(0);
  uint64_t end = 0;
  for (const int64_t index : order) {
    if (records_[index]->live == 0) continue;
    end += static_cast<uint64_t>(records_[index]->recordLength);
    if (end > kMaxU32) return false;
    offsets.push_back(static_cast<uint32_t>(end));
  }
  const uint64_t total = MakerFilePrefixSize(count) + end;
  if (offsets.size() != count + 1 || total > kMaxU32) return false;

  // Where each record lies in the temporary copy: records are back to back
  // in list order.
  std::vector<uint64_t> tempOffsets(records_.size());
  uint64_t at = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    tempOffsets[i] = at;
    at += static_cast<uint64_t>(records_[i]->recordLength);
  }

  FileHeader header;
  MakeFileHeader(header, 1, 1, kMakerFileTag);
  text::WriteU32LE(header.data() + kHeaderSizeFieldOffset, static_cast<uint32_t>(total));
  VersionStamp stamp;
  MakeVersionStamp(stamp);
  uint8_t field[4];

  BufferedWriter out(file, 0);
  out.Write(header.data(), header.size());
  text::WriteU32LE(field, static_cast<uint32_t>(total));
  out.Write(field, 4);
  out.Write(stamp.data(), stamp.size());
  text::WriteU32LE(field, static_cast<uint32_t>(count));
  out.Write(field, 4);
  for (const uint32_t offset : offsets) {
    text::WriteU32LE(field, offset);
    out.Write(field, 4);
  }

  // Loaded records are read in the order they lie; added ones jump about in
  // their own region at the end, so they get a small buffer of their own.
  BufferedReader loadedReader(*tempCopy_, 0);
  BufferedReader addedReader(*tempCopy_, loadedBytes_, 16 * 1024);
  std::string recordBytes;
  for (const int64_t index : order) {
    const CPaperRecord& record = *records_[index];
    if (record.live == 0) continue;
    recordBytes.resize(static_cast<size_t>(record.recordLength));
    BufferedReader& in = index < loadedRecords_ ? loadedReader : addedReader;
    in.SeekTo(tempOffsets[index]);
    in.ReadExact(recordBytes.data(), recordBytes.size());
    const uint32_t size = text::ReadU32LE(reinterpret_cast<const uint8_t*>(recordBytes.data()) + kRecordBodySizeOffset);
    if (size + kRecordHeadSize != recordBytes.size()) return false;
    out.Write(recordBytes.data(), recordBytes.size());
    if (attachmentCopier_ && !record.sourcePath.empty()) {
      const std::string_view body = std::string_view(recordBytes).substr(kRecordHeadSize);
      attachmentCopier_->CopyAttachments(body, FolderOf(record.sourcePath));
    }
  }
  out.Flush();
  return true;
}

int CMakerFile::Save() {
  if (!HoldsFile()) return 0;
  std::vector<int64_t> order;
  try {
    order = OutputOrder();
    if (!replacement_) {
      replacement_ = std::make_unique<ReplacementFile>(path_);
      replacement_->Create();
    }
  } catch (const FileError&) {
    replacement_.reset();
    return 0;  // nothing was written
  } catch (const std::bad_alloc&) {
    replacement_.reset();
    return 0;
  }

  // No paper: the file gets the empty form and the save counts as failed.
  const bool nothingToWrite = liveCount_ < 1;
  bool written = false;
  try {
    platform::File& out = replacement_->File();
    out.Seek(0);
    out.SetLength(0);  // a replacement made by Open may have been written before
    if (nothingToWrite) {
      WriteEmptyForm(out);
      written = true;
    } else {
      written = WriteSavedFile(out, order);
    }
    if (written) replacement_->Finish();
  } catch (const FileError&) {
    written = false;
  } catch (const std::bad_alloc&) {
    written = false;
  }
  if (!written || PutReplacementInPlace() != 0) {
    // The maker file was never touched: the new content just goes.
    replacement_.reset();
    return 0;
  }
  return nothingToWrite ? 0 : 1;
}

uint32_t CMakerFile::PutReplacementInPlace() {
  // The old file is let go only for the instant of the replace: Windows
  // cannot replace a file that is held open without sharing.
  const bool existed = makerFile_ && makerFile_->IsOpen();
  CloseQuietly(makerFile_);
  const uint32_t error = replacement_->Replace();
  if (error == 0) replacement_.reset();
  if (error == 0 || existed) {
    makerFile_ = std::make_unique<platform::File>();
    try {
      makerFile_->Open(path_, OpenMode::kReadWrite, ShareMode::kExclusive);
    } catch (const FileError&) {
      makerFile_.reset();  // someone took it meanwhile: later saves fail
    }
  }
  return error;
}

void CMakerFile::Close() {
  CloseQuietly(makerFile_);
  replacement_.reset();  // a new file that was never saved does not appear
  CloseQuietly(tempCopy_);
  if (!tempPath_.empty() && platform::GetFileAttributes(tempPath_)) platform::DeleteFile(tempPath_);
  byName_.clear();
  sameName_.clear();
  indexed_ = false;
  records_.clear();
}

int CMakerFile::FillFileEntry(CMakerFileEntry& entry) {
  const size_t slash = text::FindLastBackslash(path_);
  entry.name = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  if (!makerFile_ || !makerFile_->IsOpen()) return kSummaryReadFailed;
  try {
    platform::File& file = *makerFile_;
    const uint64_t length = file.Length();
    const MakerPrologue prologue = ReadPrologue(file, length);
    switch (prologue.verdict) {
      case MakerPrologue::Verdict::kTooShort: return kSummaryFileTooShort;
      case MakerPrologue::Verdict::kBadTag: return kSummaryBadTag;
      case MakerPrologue::Verdict::kBadCount: return kSummaryReadFailed;
      case MakerPrologue::Verdict::kOk: break;
    }
    if (!OffsetTableFits(file, prologue, length)) return kSummaryReadFailed;
    BufferedReader reader(file, prologue.recordsAt);
    uint8_t head[kRecordHeadSize];
    std::string body;
    for (int32_t i = 0; i < prologue.count; ++i) {
      if (!ReadRecord(reader, length, head, body)) return kSummaryReadFailed;
      auto paper = std::make_unique<CPaperEntry>();
      paper->name = BodyText(body, kBodyPaperNameOffset);
      std::copy(head + kRecordVersionOffset, head + kRecordVersionOffset + kVersionStampSize, paper->version.begin());
      paper->bodySize = text::ReadU32LE(head + kRecordBodySizeOffset);
      paper->recordNumber = i;
      paper->tally = BodyU32(body, kBodyTallyOffset);
      paper->revision = BodyU32(body, kBodyRevisionOffset);

      if (!entry.categories) entry.categories = std::make_unique<CIdNameList>();
      entry.categories->Insert(
          std::make_unique<CIdNamePair>(BodyI32(body, kBodyCategoryIdOffset), BodyText(body, kBodyCategoryNameOffset)));
      if (entry.makerName.empty()) entry.makerName = BodyText(body, kBodyMakerNameOffset);
      if (entry.makerId == 0) entry.makerId = BodyI32(body, kBodyMakerIdOffset);
      entry.paperEntries.push_back(std::move(paper));
      ++entry.paperCount;
    }
    return 0;
  } catch (const FileError&) {
    return kSummaryReadFailed;
  } catch (const std::bad_alloc&) {
    return kSummaryBufferNotObtained;
  }
}

}  // namespace paperfiles
