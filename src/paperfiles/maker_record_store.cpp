#include "paperfiles/maker_record_store.h"

#include <algorithm>
#include <limits>
#include <new>

#include "paperfiles/close_quietly.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/paper_body.h"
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

}  // namespace

MakerFileCode MakerRecordStore::Open() {
  tempCopy_ = std::make_unique<platform::File>();
  if (const MakerFileCode code = OpenTempCopy(); code != MakerFileCode::kOk) return code;

  ForgetIndex();
  records_.clear();
  liveCount_ = 0;
  tempEnd_ = 0;
  loadedRecords_ = 0;
  loadedBytes_ = 0;
  unfilledFrom_ = nullptr;
  return MakerFileCode::kOk;
}

MakerFileCode MakerRecordStore::OpenTempCopy() {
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

MakerFileCode MakerRecordStore::Load(platform::File& file) {
  try {
    MakerFileReader reader(file);
    switch (reader.GetVerdict()) {
      case MakerFileReader::Verdict::kTooShort:
        return MakerFileCode::kTooShort;
      case MakerFileReader::Verdict::kBadTag:
        return MakerFileCode::kBadTag;
      case MakerFileReader::Verdict::kDamaged:
        return MakerFileCode::kLoadFailed;
      case MakerFileReader::Verdict::kOk:
        break;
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

void MakerRecordStore::TakeLoaded(std::vector<std::unique_ptr<CPaperRecord>> records, platform::File& source) {
  records_ = std::move(records);
  for (size_t i = 0; i < records_.size(); ++i) {
    CPaperRecord& record = *records_[i];
    record.sourcePath.clear();
    record.live = 1;
    SetLoadedSortKey(i);
    loadedBytes_ += record.recordLength;
  }
  liveCount_ = static_cast<int32_t>(records_.size());
  loadedRecords_ = records_.size();
  tempEnd_ = loadedBytes_;
  unfilledFrom_ = &source;
}

// A loaded record sorts under the greatest name among the loaded records up
// to and including it.
void MakerRecordStore::SetLoadedSortKey(size_t index) {
  CPaperRecord& record = *records_[index];
  record.sortKeyRecord = index;
  if (index == 0) return;
  const size_t previousKey = records_[index - 1]->sortKeyRecord;
  if (text::CompareCodeOrder(record.name, records_[previousKey]->name) <= 0) record.sortKeyRecord = previousKey;
}

void MakerRecordStore::FillTempCopy() {
  if (unfilledFrom_ == nullptr) return;
  platform::File& source = *unfilledFrom_;
  std::vector<char> block(256 * 1024);
  source.Seek(MakerFilePrefixSize(loadedRecords_));
  tempCopy_->Seek(0);
  for (uint64_t left = loadedBytes_; left > 0;) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    if (source.Read(block.data(), want) != want) throw FileError(platform::kErrorHandleEof, source.Path());
    tempCopy_->Write(block.data(), want);
    left -= want;
  }
  unfilledFrom_ = nullptr;
}

void MakerRecordStore::AppendRecord(std::unique_ptr<CPaperRecord> record) {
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
void MakerRecordStore::LinkByName(size_t index) {
  auto [slot, inserted] = byName_.try_emplace(records_[index]->name, NameSlot{index, index});
  if (!inserted) sameName_[slot->second.last] = index;
  slot->second.last = index;
  sameName_.push_back(kNoRecord);
}

CPaperRecord* MakerRecordStore::FirstLiveNamed(std::string_view name) {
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

MakerRecordStore::AddResult MakerRecordStore::Add(const CPaperDefinition& definition) {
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
    // done, so a failure up to here leaves the store as it was.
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

std::vector<size_t> MakerRecordStore::OutputOrder() const {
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

MakerRecordStore::RecordReader::RecordReader(MakerRecordStore& store)
    : store_(store),
      offsets_(store.records_.size()),
      loaded_(*store.tempCopy_, 0, 256 * 1024),
      added_(*store.tempCopy_, store.loadedBytes_, 16 * 1024) {
  // Records lie back to back in list order.
  uint64_t at = 0;
  for (size_t i = 0; i < offsets_.size(); ++i) {
    offsets_[i] = at;
    at += store.records_[i]->recordLength;
  }
}

bool MakerRecordStore::RecordReader::Read(size_t index, std::string& bytes) {
  bytes.resize(static_cast<size_t>(store_.records_[index]->recordLength));
  platform::BoundedReader& in = index < store_.loadedRecords_ ? loaded_ : added_;
  return in.SeekTo(offsets_[index]) && in.Bytes(bytes.data(), bytes.size());
}

std::vector<std::unique_ptr<CPaperRecord>> MakerRecordStore::ReleaseRecords() {
  ForgetIndex();
  std::vector<std::unique_ptr<CPaperRecord>> released = std::move(records_);
  records_.clear();
  return released;
}

void MakerRecordStore::Close() {
  CloseQuietly(tempCopy_);
  // A temporary copy that will not go is only a leftover; its name is taken
  // afresh next time.
  if (!tempPath_.empty() && platform::GetFileAttributes(tempPath_)) (void)platform::DeleteFile(tempPath_);
  ForgetIndex();
  records_.clear();
}

void MakerRecordStore::ForgetIndex() {
  byName_.clear();
  sameName_.clear();
  indexed_ = false;
}

}  // namespace paperfiles
