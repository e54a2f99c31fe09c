#include "paperfiles/maker_file.h"

#include <algorithm>
#include <limits>
#include <new>

#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_prologue.h"
#include "paperfiles/paper_body.h"
#include "platform/bounded_reader.h"
#include "platform/byte_writer.h"
#include "platform/filesystem.h"
#include "platform/little_endian.h"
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

std::string FolderOf(const std::string& path) { return text::SplitPath(path).folder; }

}  // namespace

CMakerFile::CMakerFile(std::string path, int replaceEqual) : path_(std::move(path)), replaceEqual_(replaceEqual) {}

CMakerFile::~CMakerFile() {
  // Callers close first; closing here too keeps a forgotten temporary copy
  // from staying behind.
  if (makerFile_ || tempCopy_) Close();
}

MakerFileCode CMakerFile::Open() {
  makerFile_ = std::make_unique<platform::File>();
  tempCopy_ = std::make_unique<platform::File>();
  replacement_.reset();
  if (const MakerFileCode code = OpenTempCopy(); code != MakerFileCode::kOk) return code;

  byName_.clear();
  sameName_.clear();
  indexed_ = false;
  records_.clear();
  liveCount_ = 0;
  tempEnd_ = 0;
  loadedRecords_ = 0;
  loadedBytes_ = 0;
  tempFilled_ = true;
  // The saved state stands for the file only while the file shows the stamp
  // it had after the save (checked before the file is held, as another
  // program would have changed it).
  if (saved_ && (saved_->records.empty() || ReadFileStamp(path_) != saved_->stamp)) saved_.reset();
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
        return MakerFileCode::kOk;
      }
    } catch (const FileError&) {
      makerFile_.reset();
      Close();
      return MakerFileCode::kOpenFailed;
    }
  }
  try {
    if (saved_ && makerFile_->Length() == saved_->length) {
      LoadSaved();
      return MakerFileCode::kOk;
    }
  } catch (const FileError&) {
    // Read from disk, then.
  }
  saved_.reset();
  return Load();
}

MakerFileCode CMakerFile::OpenTempCopy() {
  if (!tempPath_.empty()) {
    try {
      tempCopy_->Open(tempPath_, OpenMode::kWorkFile, ShareMode::kExclusive);
      return MakerFileCode::kOk;
    } catch (const FileError&) {
      return MakerFileCode::kTempCopyReopenFailed;
    }
  }
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) return MakerFileCode::kNoTempCopyName;
  const std::string base = temp + kTempCopyPrefix;
  for (int n = 0; n < kTempCopyNameCount; ++n) {
    // One call both tests the name and takes it: a name in use is skipped.
    try {
      tempCopy_->Open(base + std::to_string(n), OpenMode::kCreateNew, ShareMode::kExclusive);
      tempPath_ = base + std::to_string(n);
      return MakerFileCode::kOk;
    } catch (const FileError&) {
    }
  }
  return MakerFileCode::kNoTempCopyName;
}

MakerFileCode CMakerFile::Load() {
  try {
    MakerFileReader reader(*makerFile_);
    switch (reader.GetVerdict()) {
      case MakerFileReader::Verdict::kTooShort: return MakerFileCode::kTooShort;
      case MakerFileReader::Verdict::kBadTag: return MakerFileCode::kBadTag;
      case MakerFileReader::Verdict::kDamaged: return MakerFileCode::kLoadFailed;
      case MakerFileReader::Verdict::kOk: break;
    }

    // Room for the records up front (the count was checked against the
    // file's length; the cap keeps a large odd file from reserving much).
    records_.reserve(std::min<size_t>(reader.Count(), 1u << 20));
    platform::ByteWriter writer(*tempCopy_, 0);
    uint8_t head[kRecordHeadSize];
    std::string body;
    for (uint32_t i = 0; i < reader.Count(); ++i) {
      if (!reader.Next(head, body)) return MakerFileCode::kLoadFailed;
      writer.Raw(head, kRecordHeadSize);
      writer.Raw(body.data(), body.size());

      auto record = std::make_unique<CPaperRecord>();
      record->name = BodyText(body, kBodyPaperNameOffset);
      std::copy(head + kRecordVersionOffset, head + kRecordVersionOffset + kVersionStampSize, record->version.begin());
      record->revision = platform::ReadU32LE(head + kRecordRevisionOffset);
      record->recordLength = body.size() + kRecordHeadSize;
      AppendRecord(std::move(record));
      SetLoadedSortKey(records_.size() - 1);
      ++liveCount_;
    }
    writer.Flush();
    tempEnd_ = writer.Position();
    loadedRecords_ = reader.Count();
    loadedBytes_ = tempEnd_;
    return MakerFileCode::kOk;
  } catch (const FileError&) {
    return MakerFileCode::kLoadFailed;
  } catch (const std::bad_alloc&) {
    return MakerFileCode::kLoadBufferNotObtained;
  }
}

void CMakerFile::LoadSaved() {
  records_ = std::move(saved_->records);
  saved_->records.clear();
  saved_->order.resize(records_.size());  // given back to the saved state by Close
  for (size_t i = 0; i < records_.size(); ++i) {
    CPaperRecord& record = *records_[i];
    record.sourcePath.clear();
    record.live = 1;
    SetLoadedSortKey(i);
    loadedBytes_ += record.recordLength;
    saved_->order[i] = i;
  }
  liveCount_ = static_cast<int32_t>(records_.size());
  loadedRecords_ = records_.size();
  tempEnd_ = loadedBytes_;
  tempFilled_ = false;
}

// A loaded record sorts under the greatest name among the loaded records up
// to and including it.
void CMakerFile::SetLoadedSortKey(size_t index) {
  CPaperRecord& record = *records_[index];
  record.sortKeyRecord = index;
  if (index == 0) return;
  const size_t previousKey = records_[index - 1]->sortKeyRecord;
  if (text::CompareCodeOrder(record.name, records_[previousKey]->name) <= 0) record.sortKeyRecord = previousKey;
}

void CMakerFile::FillTempCopy() {
  if (tempFilled_) return;
  std::vector<char> block(256 * 1024);
  makerFile_->Seek(MakerFilePrefixSize(loadedRecords_));
  tempCopy_->Seek(0);
  for (uint64_t left = loadedBytes_; left > 0;) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    if (makerFile_->Read(block.data(), want) != want) throw FileError(platform::kErrorHandleEof, path_);
    tempCopy_->Write(block.data(), want);
    left -= want;
  }
  tempFilled_ = true;
}

void CMakerFile::AppendRecord(std::unique_ptr<CPaperRecord> record) {
  if (records_.size() == records_.capacity()) records_.reserve(std::max<size_t>(64, 2 * records_.capacity()));
  if (indexed_) sameName_.reserve(records_.capacity());
  records_.push_back(std::move(record));  // cannot throw: room was reserved
  if (!indexed_) return;
  try {
    LinkByName(records_.size() - 1);
  } catch (...) {
    records_.pop_back();  // not indexed: take it back out
    throw;
  }
}

// Room in sameName_ must have been reserved.
void CMakerFile::LinkByName(size_t index) {
  auto [slot, inserted] = byName_.try_emplace(records_[index]->name, NameSlot{index, index});
  if (!inserted) sameName_[slot->second.last] = index;
  slot->second.last = index;
  sameName_.push_back(kNoRecord);
}

CPaperRecord* CMakerFile::FirstLiveNamed(std::string_view name) {
  if (!indexed_) {
    byName_.clear();
    sameName_.clear();
    byName_.reserve(records_.size());
    sameName_.reserve(records_.capacity());
    for (size_t i = 0; i < records_.size(); ++i) LinkByName(i);
    indexed_ = true;
  }
  const auto found = byName_.find(name);
  if (found == byName_.end()) return nullptr;
  NameSlot& slot = found->second;
  size_t at = slot.first;
  while (at != kNoRecord && records_[at]->live == 0) at = sameName_[at];
  if (at == kNoRecord) return nullptr;
  slot.first = at;
  return records_[at].get();
}

CMakerFile::AddResult CMakerFile::AddPaper(const CPaperDefinition& definition) {
  if (!HoldsFile()) return AddResult::kAddFailed;
  const std::optional<std::string>& body = definition.GetBody();
  if (!body || body->size() > kMaxU32) return AddResult::kAddFailed;
  try {
    auto record = std::make_unique<CPaperRecord>();
    record->name = BodyText(*body, kBodyPaperNameOffset);
    record->version = definition.GetVersion();
    record->revision = BodyU32(*body, kBodyRevisionOffset);
    record->recordLength = body->size() + kRecordHeadSize;

    CPaperRecord* replaced = FirstLiveNamed(record->name);
    if (replaced != nullptr) {
      const int order = CompareVersions(record->version, record->revision, replaced->version, replaced->revision);
      const bool take = order > 0 || (order == 0 && replaceEqual_ != 0);
      if (!take) return AddResult::kNotTaken;
    }

    FillTempCopy();
    uint8_t head[kRecordHeadSize];
    std::copy(record->version.begin(), record->version.end(), head + kRecordVersionOffset);
    platform::WriteU32LE(head + kRecordRevisionOffset, record->revision);
    platform::WriteU32LE(head + kRecordBodySizeOffset, static_cast<uint32_t>(body->size()));
    tempCopy_->Seek(tempEnd_);
    tempCopy_->Write(head, kRecordHeadSize);
    tempCopy_->Write(body->data(), body->size());

    // Bytes past tempEnd_ count for nothing until the bookkeeping below is
    // done, so a failure up to here leaves the object as it was.
    record->sourcePath = definition.GetPath();
    record->sortKeyRecord = records_.size();
    const uint64_t length = record->recordLength;
    AppendRecord(std::move(record));
    if (replaced != nullptr) {
      replaced->live = 0;
      --liveCount_;
    }
    tempEnd_ += length;
    ++liveCount_;
    return AddResult::kAdded;
  } catch (const FileError&) {
    return AddResult::kAddFailed;
  } catch (const std::bad_alloc&) {
    return AddResult::kAddFailed;
  }
}

void CMakerFile::SetAttachmentPaths(const std::string& auxFolder1, const std::string& auxFolder2,
                                    const std::string& sourceSubfolder1, const std::string& sourceSubfolder2) {
  attachmentCopier_.reset();
  attachmentCopier_ = std::make_unique<CAttachmentCopier>(auxFolder1, auxFolder2, sourceSubfolder1, sourceSubfolder2);
}

void CMakerFile::ReleaseAttachmentPaths() { attachmentCopier_.reset(); }

std::vector<size_t> CMakerFile::OutputOrder() const {
  // Loaded records already stand in ascending key order; added records are
  // sorted by name (stable, so equal names keep the order they came in) and
  // merged in, each after every loaded record of an equal key.
  std::vector<size_t> added;
  added.reserve(records_.size() - loadedRecords_);
  for (size_t i = loadedRecords_; i < records_.size(); ++i) added.push_back(i);
  std::stable_sort(added.begin(), added.end(), [this](size_t a, size_t b) {
    return text::CompareCodeOrder(records_[a]->name, records_[b]->name) < 0;
  });

  std::vector<size_t> order;
  order.reserve(records_.size());
  size_t loaded = 0;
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
  platform::ByteWriter writer(out, 0);
  WriteMakerPrologue(writer, 0, {0});
  writer.Flush();
}

bool CMakerFile::WriteSavedFile(platform::File& file, const std::vector<size_t>& order, SavedState& saving) {
  const auto count = static_cast<size_t>(liveCount_);
  std::vector<uint32_t> offsets;
  offsets.reserve(count + 1);
  offsets.push_back(0);
  uint64_t end = 0;
  for (const size_t index : order) {
    if (records_[index]->live == 0) continue;
    end += records_[index]->recordLength;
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
    at += records_[i]->recordLength;
  }

  saving.length = total;
  saving.order.reserve(count);
  if (saving.summary) saving.summary->paperEntries.reserve(count);

  platform::ByteWriter out(file, 0);
  WriteMakerPrologue(out, static_cast<uint32_t>(total), offsets);

  // Loaded records are read in the order they lie; added ones jump about in
  // their own region at the end, so they get a small buffer of their own.
  platform::BoundedReader loadedReader(*tempCopy_, 0, 256 * 1024);
  platform::BoundedReader addedReader(*tempCopy_, loadedBytes_, 16 * 1024);
  std::string recordBytes;
  for (const size_t index : order) {
    const CPaperRecord& record = *records_[index];
    if (record.live == 0) continue;
    recordBytes.resize(static_cast<size_t>(record.recordLength));
    platform::BoundedReader& in = index < loadedRecords_ ? loadedReader : addedReader;
    if (!in.SeekTo(tempOffsets[index]) || !in.Bytes(recordBytes.data(), recordBytes.size())) return false;
    const uint32_t size = platform::ReadU32LE(reinterpret_cast<const uint8_t*>(recordBytes.data()) + kRecordBodySizeOffset);
    if (size + kRecordHeadSize != recordBytes.size()) return false;
    out.Raw(recordBytes.data(), recordBytes.size());
    if (saving.summary) {
      // The summary the file would give when read back.
      try {
        uint8_t head[kRecordHeadSize];
        std::copy_n(recordBytes.data(), kRecordHeadSize, head);
        AddToSummary(head, std::string_view(recordBytes).substr(kRecordHeadSize),
                     static_cast<uint32_t>(saving.order.size()), *saving.summary);
      } catch (const std::bad_alloc&) {
        saving.summary.reset();  // the summary is then read from disk
      }
    }
    saving.order.push_back(index);
    if (attachmentCopier_ && !record.sourcePath.empty()) {
      const std::string_view body = std::string_view(recordBytes).substr(kRecordHeadSize);
      attachmentCopier_->CopyAttachments(body, FolderOf(record.sourcePath));
    }
  }
  out.Flush();
  return true;
}

CMakerFile::SaveResult CMakerFile::Save() {
  if (!HoldsFile()) return SaveResult::kSaveFailed;
  saved_.reset();  // the file may change now; a successful save sets it again
  std::vector<size_t> order;
  SavedState saving;
  try {
    FillTempCopy();
    order = OutputOrder();
    if (!replacement_) {
      replacement_ = std::make_unique<ReplacementFile>(path_);
      replacement_->Create();
    }
  } catch (const FileError&) {
    replacement_.reset();
    return SaveResult::kSaveFailed;  // nothing was written
  } catch (const std::bad_alloc&) {
    replacement_.reset();
    return SaveResult::kSaveFailed;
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
      try {
        saving.summary = std::make_unique<CMakerFileEntry>();
      } catch (const std::bad_alloc&) {
        // Saved all the same; the summary is read from disk.
      }
      written = WriteSavedFile(out, order, saving);
    }
    if (written) {
      replacement_->Finish();
      // The new papers' files reach the disk before the file that lists them.
      if (attachmentCopier_) attachmentCopier_->FlushCopies();
    }
  } catch (const FileError&) {
    written = false;
  } catch (const std::bad_alloc&) {
    written = false;
  }
  std::optional<FileStamp> placed;
  if (!written || PutReplacementInPlace(placed) != 0) {
    // The maker file was never touched: the new content just goes.
    replacement_.reset();
    return SaveResult::kSaveFailed;
  }
  if (nothingToWrite) return SaveResult::kSaveFailed;
  if (placed && saving.summary && makerFile_) {
    saving.stamp = *placed;
    saved_ = std::move(saving);
  }
  return SaveResult::kSaved;
}

uint32_t CMakerFile::PutReplacementInPlace(std::optional<FileStamp>& placed) {
  // The old file is let go only for the instant of the replace: Windows
  // cannot replace a file that is held open without sharing.
  const bool existed = makerFile_ && makerFile_->IsOpen();
  CloseQuietly(makerFile_);
  const uint32_t error = replacement_->Replace(folderFlush_);
  if (error == 0) {
    replacement_.reset();
    placed = ReadFileStamp(path_);  // before anyone else can hold it
  }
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
  KeepSavedRecords();
  replacement_.reset();  // a new file that was never saved does not appear
  CloseQuietly(tempCopy_);
  // A temporary copy that will not go is only a leftover; its name is taken
  // afresh next time.
  if (!tempPath_.empty() && platform::GetFileAttributes(tempPath_)) (void)platform::DeleteFile(tempPath_);
  byName_.clear();
  sameName_.clear();
  indexed_ = false;
  records_.clear();
}

void CMakerFile::KeepSavedRecords() {
  if (!saved_ || saved_->order.empty()) return;
  try {
    saved_->records.reserve(saved_->order.size());
  } catch (const std::bad_alloc&) {
    saved_.reset();  // the next open reads the file
    return;
  }
  for (const size_t index : saved_->order) saved_->records.push_back(std::move(records_[index]));
  saved_->order.clear();
}

MakerFileCode CMakerFile::FillFileEntry(CMakerFileEntry& entry) {
  entry.name = text::SplitPath(path_).name;
  if (!makerFile_ || !makerFile_->IsOpen()) return MakerFileCode::kSummaryReadFailed;
  // While the object is open, a saved state describes the file it holds.
  if (saved_ && saved_->summary) {
    CMakerFileEntry& summary = *saved_->summary;
    entry.categories = std::move(summary.categories);
    entry.paperEntries = std::move(summary.paperEntries);
    entry.makerName = std::move(summary.makerName);
    entry.makerId = summary.makerId;
    saved_->summary.reset();  // handed out once; a second summary reads the file
    return MakerFileCode::kOk;
  }
  return ReadMakerSummary(*makerFile_, entry);
}

}  // namespace paperfiles
