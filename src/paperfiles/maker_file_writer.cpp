#include "paperfiles/maker_file_writer.h"

#include <limits>
#include <new>
#include <vector>

#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_prologue.h"
#include "platform/byte_writer.h"
#include "platform/little_endian.h"
#include "text/sjis.h"

namespace paperfiles {

namespace {

constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

std::string FolderOf(const std::string& path) { return text::SplitPath(path).folder; }

}  // namespace

MakerFileWriter::SaveResult MakerFileWriter::Save(MakerRecordStore& store, HeldUserFile& file,
                                                  MakerSavedState::Recording& recording) {
  bool written = false;
  try {
    written = WriteReplacement(store, file, recording);
  } catch (const std::bad_alloc&) {
    // The order, or a record's bytes, cannot be had in memory: the save
    // fails, as for a buffer that cannot be obtained.
  }
  if (!written) {
    file.DiscardReplacement();  // the maker file was never touched
    return SaveResult::kSaveFailed;
  }
  if (!file.PutReplacementInPlace(folderFlush_, HeldUserFile::AfterReplace::kHoldAgain)) return SaveResult::kSaveFailed;
  recording.Placed(file.Stamp());
  // No paper: the file got the empty form, and the save counts as failed.
  return store.List().LiveCount() < 1 ? SaveResult::kSaveFailed : SaveResult::kSaved;
}

bool MakerFileWriter::WriteReplacement(MakerRecordStore& store, HeldUserFile& file,
                                       MakerSavedState::Recording& recording) {
  if (!store.FillTempCopy(file.File())) return false;
  const std::vector<size_t> order = store.List().OutputOrder();
  const platform::Expected<platform::File*> replacement = file.Replacement();
  if (!replacement) return false;
  platform::File& out = **replacement;
  // A replacement made by Open may have been written before.
  if (!out.Seek(0) || !out.SetLength(0)) return false;
  if (store.List().LiveCount() < 1) {
    platform::ByteWriter writer(out, 0);
    WriteMakerPrologue(writer, 0, {0});
    if (!writer.Flush()) return false;
  } else if (!WriteRecords(out, store, order, recording)) {
    return false;
  }
  if (!file.FinishReplacement()) return false;
  // The new papers' files reach the disk before the file that lists them.
  if (attachmentCopier_) attachmentCopier_->FlushCopies();
  return true;
}

bool MakerFileWriter::WriteRecords(platform::File& file, MakerRecordStore& store, const std::vector<size_t>& order,
                                   MakerSavedState::Recording& recording) {
  const std::vector<std::unique_ptr<CPaperRecord>>& records = store.List().Records();
  const auto count = static_cast<size_t>(store.List().LiveCount());
  std::vector<uint32_t> offsets;
  offsets.reserve(count + 1);
  offsets.push_back(0);
  uint64_t end = 0;
  for (const size_t index : order) {
    if (records[index]->live == 0) continue;
    end += records[index]->recordLength;
    if (end > kMaxU32) return false;
    offsets.push_back(static_cast<uint32_t>(end));
  }
  const uint64_t total = MakerFilePrefixSize(count) + end;
  if (offsets.size() != count + 1 || total > kMaxU32) return false;
  recording.Start(total, count);

  platform::ByteWriter out(file, 0);
  WriteMakerPrologue(out, static_cast<uint32_t>(total), offsets);

  MakerRecordStore::RecordReader in(store);
  std::string recordBytes;
  for (const size_t index : order) {
    const CPaperRecord& record = *records[index];
    if (record.live == 0) continue;
    if (!in.Read(index, recordBytes)) return false;
    const uint32_t size =
        platform::ReadU32LE(reinterpret_cast<const uint8_t*>(recordBytes.data()) + kRecordBodySizeOffset);
    if (size + kRecordHeadSize != recordBytes.size()) return false;
    out.Raw(recordBytes.data(), recordBytes.size());
    if (out.Failed()) return false;
    recording.Written(index, recordBytes);
    if (attachmentCopier_ && !record.sourcePath.empty()) {
      const std::string_view body = std::string_view(recordBytes).substr(kRecordHeadSize);
      attachmentCopier_->CopyAttachments(body, FolderOf(record.sourcePath));
    }
  }
  return static_cast<bool>(out.Flush());
}

}  // namespace paperfiles
