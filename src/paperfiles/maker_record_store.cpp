#include "paperfiles/maker_record_store.h"

#include <algorithm>
#include <limits>
#include <new>

#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_reader.h"
#include "paperfiles/paper_body.h"
#include "platform/byte_writer.h"
#include "platform/filesystem.h"
#include "platform/little_endian.h"

namespace paperfiles {

namespace {

using platform::OpenMode;
using platform::ShareMode;

constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

}  // namespace

MakerFileCode MakerRecordStore::Open() {
  inUse_ = true;
  if (const MakerFileCode code = OpenTempCopy(); code != MakerFileCode::kOk) return code;
  (void)list_.Release();
  tempEnd_ = 0;
  loadedBytes_ = 0;
  fillPending_ = false;
  return MakerFileCode::kOk;
}

MakerFileCode MakerRecordStore::OpenTempCopy() {
  if (!tempPath_.empty()) {
    if (tempCopy_.Open(tempPath_, OpenMode::kWorkFile, ShareMode::kExclusive)) return MakerFileCode::kOk;
    return MakerFileCode::kTempCopyReopenFailed;
  }
  const std::string temp = platform::GetTempPath();
  if (temp.empty()) return MakerFileCode::kNoTempCopyName;
  const std::string base = temp + kTempCopyPrefix;
  for (int n = 0; n < kTempCopyNameCount; ++n) {
    // One call both tests the name and takes it: a name in use is skipped.
    if (tempCopy_.Open(base + std::to_string(n), OpenMode::kCreateNew, ShareMode::kExclusive)) {
      tempPath_ = base + std::to_string(n);
      return MakerFileCode::kOk;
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
    list_.Reserve(std::min<size_t>(reader.Count(), 1u << 20));
    platform::ByteWriter writer(tempCopy_, 0);
    uint8_t head[kRecordHeadSize];
    std::string body;
    for (uint32_t i = 0; i < reader.Count(); ++i) {
      if (!reader.Next(head, body)) return MakerFileCode::kLoadFailed;
      writer.Raw(head, kRecordHeadSize);
      writer.Raw(body.data(), body.size());
      if (writer.Failed()) return MakerFileCode::kLoadFailed;

      auto record = std::make_unique<CPaperRecord>();
      record->name = BodyText(body, kBodyPaperNameOffset);
      std::copy(head + kRecordVersionOffset, head + kRecordVersionOffset + kVersionStampSize, record->version.begin());
      record->revision = platform::ReadU32LE(head + kRecordRevisionOffset);
      record->recordLength = body.size() + kRecordHeadSize;
      list_.AppendLoaded(std::move(record));
    }
    if (!writer.Flush()) return MakerFileCode::kLoadFailed;
    tempEnd_ = writer.Position();
    loadedBytes_ = tempEnd_;
    return MakerFileCode::kOk;
  } catch (const std::bad_alloc&) {
    // A paper's data cannot be had in memory: the open's own code for it.
    return MakerFileCode::kLoadBufferNotObtained;
  }
}

void MakerRecordStore::TakeLoaded(std::vector<std::unique_ptr<CPaperRecord>> records) {
  list_.TakeLoaded(std::move(records));
  loadedBytes_ = 0;
  for (const auto& record : list_.Records()) loadedBytes_ += record->recordLength;
  tempEnd_ = loadedBytes_;
  fillPending_ = true;
}

platform::Status MakerRecordStore::FillTempCopy(platform::File* makerFile) {
  if (!fillPending_) return {};
  if (makerFile == nullptr) return platform::FileError(platform::kErrorInvalidHandle, tempPath_);
  std::vector<char> block(256 * 1024);
  platform::Status status = makerFile->Seek(MakerFilePrefixSize(list_.LoadedCount()));
  if (status) status = tempCopy_.Seek(0);
  for (uint64_t left = loadedBytes_; status && left > 0;) {
    const auto want = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
    const platform::Expected<size_t> got = makerFile->Read(block.data(), want);
    if (!got) return got;
    if (*got != want) return platform::FileError(platform::kErrorHandleEof, makerFile->Path());
    status = tempCopy_.Write(block.data(), want);
    left -= want;
  }
  if (status) fillPending_ = false;
  return status;
}

MakerRecordStore::AddResult MakerRecordStore::Add(const CPaperDefinition& definition, platform::File* makerFile,
                                                  bool* replacedLoaded) {
  const std::optional<std::string>& body = definition.GetBody();
  if (!body || body->size() > kMaxU32) return AddResult::kAddFailed;
  try {
    auto record = std::make_unique<CPaperRecord>();
    record->name = BodyText(*body, kBodyPaperNameOffset);
    record->version = definition.GetVersion();
    record->revision = BodyU32(*body, kBodyRevisionOffset);
    record->recordLength = body->size() + kRecordHeadSize;

    const MakerRecordList::Taking taking = list_.Consider(record->name, record->version, record->revision);
    if (!taking.taken) return AddResult::kNotTaken;

    if (!FillTempCopy(makerFile)) return AddResult::kAddFailed;
    uint8_t head[kRecordHeadSize];
    std::copy(record->version.begin(), record->version.end(), head + kRecordVersionOffset);
    platform::WriteU32LE(head + kRecordRevisionOffset, record->revision);
    platform::WriteU32LE(head + kRecordBodySizeOffset, static_cast<uint32_t>(body->size()));
    if (!tempCopy_.Seek(tempEnd_) || !tempCopy_.Write(head, kRecordHeadSize) ||
        !tempCopy_.Write(body->data(), body->size()))
      return AddResult::kAddFailed;

    // Bytes past tempEnd_ count for nothing until the list takes the record,
    // so a failure up to here leaves the store as it was.
    record->sourcePath = definition.GetPath();
    const uint64_t length = record->recordLength;
    list_.Add(std::move(record), taking);
    tempEnd_ += length;
    if (replacedLoaded)
      *replacedLoaded = taking.replaced != MakerRecordList::kNoRecord && taking.replaced < list_.LoadedCount();
    return AddResult::kAdded;
  } catch (const std::bad_alloc&) {
    // AddPaper's failure answer; the list takes a record whole or not at all.
    return AddResult::kAddFailed;
  }
}

MakerRecordStore::RecordReader::RecordReader(MakerRecordStore& store)
    : store_(store),
      offsets_(store.list_.Records().size()),
      loaded_(store.tempCopy_, 0, 256 * 1024),
      added_(store.tempCopy_, store.loadedBytes_, 16 * 1024) {
  // Records lie back to back in list order.
  uint64_t at = 0;
  for (size_t i = 0; i < offsets_.size(); ++i) {
    offsets_[i] = at;
    at += store.list_.Records()[i]->recordLength;
  }
}

platform::Status MakerRecordStore::RecordReader::Read(size_t index, std::string& bytes) {
  bytes.resize(static_cast<size_t>(store_.list_.Records()[index]->recordLength));
  platform::BoundedReader& in = index < store_.list_.LoadedCount() ? loaded_ : added_;
  if (platform::Status moved = in.SeekTo(offsets_[index]); !moved) return moved;
  return in.Bytes(bytes.data(), bytes.size());
}

void MakerRecordStore::Close() {
  (void)tempCopy_.Close();  // deleted next: nothing in it is wanted
  // A temporary copy that will not go is only a leftover; its name is taken
  // afresh next time.
  if (!tempPath_.empty() && platform::GetFileAttributes(tempPath_)) (void)platform::DeleteFile(tempPath_);
  (void)list_.Release();
  inUse_ = false;
  fillPending_ = false;
}

}  // namespace paperfiles
