#include "paperfiles/maker_file_writer.h"

#include <limits>
#include <new>
#include <vector>

#include "paperfiles/close_quietly.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_prologue.h"
#include "platform/byte_writer.h"
#include "platform/little_endian.h"
#include "text/sjis.h"

namespace paperfiles {

namespace {

using platform::FileError;

constexpr uint64_t kMaxU32 = std::numeric_limits<uint32_t>::max();

std::string FolderOf(const std::string& path) { return text::SplitPath(path).folder; }

}  // namespace

void MakerFileWriter::HoldNewFile() {
  replacement_ = std::make_unique<ReplacementFile>(path_);
  replacement_->Create();
}

MakerFileWriter::SaveResult MakerFileWriter::Save(MakerRecordStore& store, std::unique_ptr<platform::File>& makerFile,
                                                  MakerSavedState::Recording& recording) {
  std::vector<size_t> order;
  try {
    store.FillTempCopy();
    order = store.OutputOrder();
    if (!replacement_) HoldNewFile();
  } catch (const FileError&) {
    replacement_.reset();
    return SaveResult::kSaveFailed;  // nothing was written
  } catch (const std::bad_alloc&) {
    replacement_.reset();
    return SaveResult::kSaveFailed;
  }

  // No paper: the file gets the empty form and the save counts as failed.
  const bool nothingToWrite = store.GetLiveCount() < 1;
  bool written = false;
  try {
    platform::File& out = replacement_->File();
    out.Seek(0);
    out.SetLength(0);  // a replacement made by Open may have been written before
    if (nothingToWrite) {
      WriteEmptyForm(out);
      written = true;
    } else {
      written = WriteRecords(out, store, order, recording);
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
  if (!written || PutReplacementInPlace(makerFile, recording) != 0) {
    // The maker file was never touched: the new content just goes.
    replacement_.reset();
    return SaveResult::kSaveFailed;
  }
  return nothingToWrite ? SaveResult::kSaveFailed : SaveResult::kSaved;
}

void MakerFileWriter::WriteEmptyForm(platform::File& out) {
  platform::ByteWriter writer(out, 0);
  WriteMakerPrologue(writer, 0, {0});
  writer.Flush();
}

bool MakerFileWriter::WriteRecords(platform::File& file, MakerRecordStore& store, const std::vector<size_t>& order,
                                   MakerSavedState::Recording& recording) {
  const std::vector<std::unique_ptr<CPaperRecord>>& records = store.GetRecords();
  const auto count = static_cast<size_t>(store.GetLiveCount());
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
    recording.Written(index, recordBytes);
    if (attachmentCopier_ && !record.sourcePath.empty()) {
      const std::string_view body = std::string_view(recordBytes).substr(kRecordHeadSize);
      attachmentCopier_->CopyAttachments(body, FolderOf(record.sourcePath));
    }
  }
  out.Flush();
  return true;
}

uint32_t MakerFileWriter::PutReplacementInPlace(std::unique_ptr<platform::File>& makerFile,
                                                MakerSavedState::Recording& recording) {
  // The old file is let go only for the instant of the replace: Windows
  // cannot replace a file that is held open without sharing.
  const bool existed = makerFile && makerFile->IsOpen();
  CloseQuietly(makerFile);
  const uint32_t error = replacement_->Replace(folderFlush_);
  if (error == 0) {
    replacement_.reset();
    recording.Placed(ReadFileStamp(path_));  // before anyone else can hold it
  }
  if (error == 0 || existed) {
    makerFile = std::make_unique<platform::File>();
    try {
      makerFile->Open(path_, platform::OpenMode::kReadWrite, platform::ShareMode::kExclusive);
    } catch (const FileError&) {
      makerFile.reset();  // someone took it meanwhile: later saves fail
    }
  }
  return error;
}

}  // namespace paperfiles
