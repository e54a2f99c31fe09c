#include "paperfiles/maker_file_reader.h"

#include <algorithm>
#include <new>
#include <utility>

#include "paperfiles/file_header.h"
#include "paperfiles/paper_body.h"
#include "platform/little_endian.h"

namespace paperfiles {

MakerFileReader::MakerFileReader(platform::File& file, size_t bufferSize)
    : MakerFileReader(platform::BoundedReader(file, 0, bufferSize)) {}

MakerFileReader::MakerFileReader(platform::BoundedReader in) : in_(std::move(in)) {
  verdict_ = Check();
  if (verdict_ != Verdict::kOk) count_ = 0;
}

MakerFileReader::Verdict MakerFileReader::Check() {
  platform::BoundedReader& in = in_;
  if (!in.LengthStatus()) return Verdict::kDamaged;
  if (in.End() <= kMakerMinimumLength) return Verdict::kTooShort;
  // The 144 bytes up to the offset table, or as many as the file holds.
  uint8_t prologue[kMakerOffsetTableOffset] = {};
  const auto got = static_cast<size_t>(std::min<uint64_t>(sizeof prologue, in.Left()));
  if (!in.Bytes(prologue, got)) return Verdict::kDamaged;
  if (!HeaderHasTag(prologue, kMakerFileTag)) return Verdict::kBadTag;
  // The count must be there, and the file must hold its offset table and at
  // least a record head for every record it announces.
  if (got < sizeof prologue) return Verdict::kDamaged;
  const int32_t count = platform::ReadI32LE(prologue + kMakerCountOffset);
  if (count < 0) return Verdict::kDamaged;
  count_ = static_cast<uint32_t>(count);
  const uint64_t recordsAt = MakerFilePrefixSize(count_);
  if (recordsAt > in.End()) return Verdict::kDamaged;
  const uint64_t area = in.End() - recordsAt;
  if (area / kRecordHeadSize < count_) return Verdict::kDamaged;

  // The offset table is skipped, never read: records are read one after the
  // other, so a table that does not match them (a host-written file with a
  // stale table) does not stop loading. A file cut short fails on the records.
  if (!in.Skip(recordsAt - kMakerOffsetTableOffset)) return Verdict::kDamaged;
  return Verdict::kOk;
}

bool MakerFileReader::Next(uint8_t (&head)[kRecordHeadSize], std::string& body) {
  if (verdict_ != Verdict::kOk || !in_.Bytes(head, kRecordHeadSize)) return false;
  const uint32_t size = platform::ReadU32LE(head + kRecordBodySizeOffset);
  if (size > in_.Left()) return false;
  body.resize(size);
  return static_cast<bool>(in_.Bytes(body.data(), size));
}

void AddToSummary(const uint8_t (&head)[kRecordHeadSize], std::string_view body, uint32_t recordNumber,
                  CMakerFileEntry& entry) {
  auto paper = std::make_unique<CPaperEntry>();
  paper->name = BodyText(body, kBodyPaperNameOffset);
  std::copy(head + kRecordVersionOffset, head + kRecordVersionOffset + kVersionStampSize, paper->version.begin());
  paper->bodySize = platform::ReadU32LE(head + kRecordBodySizeOffset);
  paper->recordNumber = static_cast<int32_t>(recordNumber);
  paper->tally = BodyU32(body, kBodyTallyOffset);
  paper->revision = BodyU32(body, kBodyRevisionOffset);

  if (!entry.categories) entry.categories = std::make_unique<CIdNameList>();
  entry.categories->Insert(
      std::make_unique<CIdNamePair>(BodyI32(body, kBodyCategoryIdOffset), BodyText(body, kBodyCategoryNameOffset)));
  if (entry.makerName.empty()) entry.makerName = BodyText(body, kBodyMakerNameOffset);
  if (entry.makerId == 0) entry.makerId = BodyI32(body, kBodyMakerIdOffset);
  entry.paperEntries.push_back(std::move(paper));
}

MakerFileCode ReadMakerSummary(platform::File& file, CMakerFileEntry& entry) {
  try {
    return ReadMakerSummary(platform::BoundedReader(file, 0, MakerFileReader::kFileBufferSize), entry);
  } catch (const std::bad_alloc&) {
    return MakerFileCode::kSummaryBufferNotObtained;  // the reader's buffer, as below
  }
}

MakerFileCode ReadMakerSummary(platform::BoundedReader in, CMakerFileEntry& entry) {
  try {
    MakerFileReader reader(std::move(in));
    switch (reader.GetVerdict()) {
      case MakerFileReader::Verdict::kTooShort: return MakerFileCode::kSummaryFileTooShort;
      case MakerFileReader::Verdict::kBadTag: return MakerFileCode::kSummaryBadTag;
      case MakerFileReader::Verdict::kDamaged: return MakerFileCode::kSummaryReadFailed;
      case MakerFileReader::Verdict::kOk: break;
    }
    uint8_t head[kRecordHeadSize];
    std::string body;
    for (uint32_t i = 0; i < reader.Count(); ++i) {
      if (!reader.Next(head, body)) return MakerFileCode::kSummaryReadFailed;
      AddToSummary(head, body, i, entry);
    }
    return MakerFileCode::kOk;
  } catch (const std::bad_alloc&) {
    // A paper's data cannot be had in memory: the summary's own code for it.
    return MakerFileCode::kSummaryBufferNotObtained;
  }
}

MakerFileCode ReadMakerSummaryAt(const std::string& path, CMakerFileEntry& entry) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite))
    return MakerFileCode::kSummaryReadFailed;
  return ReadMakerSummary(file, entry);
}

}  // namespace paperfiles
