#include "archive/archive_reader.h"

#include <algorithm>

#include "archive/crc16.h"
#include "archive/lha_format.h"
#include "platform/little_endian.h"

namespace archive {

bool ArchiveReader::AllocBuffers() {
  if (buffersHeld_) return false;
  if (!input_.Allocate() || !output_.Allocate()) {
    input_.Release();
    output_.Release();
    return false;
  }
  buffersHeld_ = true;
  return true;
}

void ArchiveReader::FreeBuffers() {
  if (run_) return;
  input_.Release();
  output_.Release();
  buffersHeld_ = false;
}

ArchiveError ArchiveReader::Extract(platform::ByteSource& archive, ArchiveSink& output,
                                    const ExpansionProgress& progress) {
  if (!Ready()) return ArchiveError::kArchiveOutOfMemory;
  run_.emplace(Run{.sink = output, .progress = progress});
  input_.Open(archive);
  ExpandEntries();
  input_.Close();
  output_.Abort();
  const ArchiveError result = run_->result;
  run_.reset();
  return result;
}

void ArchiveReader::ExpandEntries() {
  while (run_->result == ArchiveError::kOk && ReadEntryHeader()) ExpandEntry();
}

ArchiveError ArchiveReader::ShortReadCode() const {
  return input_.ReadFailed() ? ArchiveError::kArchiveReadFailed : ArchiveError::kArchiveShortRead;
}

// Reads the next entry header; false at the end of the archive or on a
// failure (then the result code is set).
bool ArchiveReader::ReadEntryHeader() {
  const int size = input_.ReadByte();
  if (size <= 0) {
    // A zero byte or the end of the file ends the archive.
    if (input_.ReadFailed()) run_->result = ArchiveError::kArchiveReadFailed;
    return false;
  }
  const int checksum = input_.ReadByte();
  entry_.size = static_cast<size_t>(size);
  if (checksum < 0 || input_.ReadBlock(entry_.bytes.data(), entry_.size) < entry_.size) {
    run_->result = ShortReadCode();
    return false;
  }
  unsigned sum = 0;
  for (size_t i = 0; i < entry_.size; ++i) sum += entry_.bytes[i];
  if ((sum & 0xFF) != static_cast<unsigned>(checksum)) {
    run_->result = ArchiveError::kArchiveHeaderChecksum;
    return false;
  }
  if (entry_.size < lha::kMinimumHeaderSize) {
    run_->result = ArchiveError::kArchiveHeaderBroken;
    return false;
  }
  entry_.compressedSize = platform::ReadU32LE(&entry_.bytes[lha::kCompressedSizeOffset]);
  entry_.originalSize = platform::ReadU32LE(&entry_.bytes[lha::kOriginalSizeOffset]);
  entry_.crc = platform::ReadU16LE(&entry_.bytes[entry_.size - lha::kCrcFromEnd]);
  return true;
}

// The method letter '0', '4' or '5', or 0 when the method is none of these.
char ArchiveReader::MethodLetter() const {
  const uint8_t* method = &entry_.bytes[lha::kMethodOffset];
  const char letter = static_cast<char>(method[lha::kMethodLetterOffset]);
  const bool templateMatches = method[0] == '-' && method[1] == 'l' && method[2] == 'h' && method[4] == '-';
  if (!templateMatches || (letter != '0' && letter != '4' && letter != '5')) return 0;
  return letter;
}

// Steps over the extended headers; answers the compressed bytes left after
// them, or nothing when the chain is broken (the result code is set).
std::optional<uint64_t> ArchiveReader::SkipExtendedHeaders() {
  uint64_t left = entry_.compressedSize;
  unsigned next = platform::ReadU16LE(&entry_.bytes[entry_.size - lha::kExtendedSizeFromEnd]);
  while (next != 0) {
    // The size counts the whole extended header with its own 2-byte size field.
    if (next < 2 || next > left) {
      run_->result = ArchiveError::kArchiveHeaderBroken;
      return std::nullopt;
    }
    left -= next;
    uint8_t size[2];
    if (!input_.Skip(next - 2) || input_.ReadBlock(size, 2) < 2) {
      run_->result = ShortReadCode();
      return std::nullopt;
    }
    next = platform::ReadU16LE(size);
  }
  return left;
}

// Expands the entry into the buffered output; answers the compressed bytes
// that were not read.
uint64_t ArchiveReader::ExpandData(char letter, uint64_t compressedLeft) {
  uint16_t crc = 0;
  const bool stored = letter == '0';
  if (!stored) decoder_.DecodeStart(input_, compressedLeft);
  uint32_t remaining = entry_.originalSize;
  while (remaining > 0 && run_->result == ArchiveError::kOk) {
    const size_t n = std::min<uint32_t>(remaining, lha::kDictionarySize);
    // Each block is made where the output buffer will write it from.
    uint8_t* block = output_.Reserve(n);
    if (stored) {
      if (input_.ReadBlock(block, n) < n) {
        run_->result = ShortReadCode();
        return 0;
      }
      compressedLeft -= std::min<uint64_t>(compressedLeft, n);
    } else if (!decoder_.DecodeBlock(block, n)) {
      run_->result = ArchiveError::kArchiveBadTable;
      break;
    } else if (input_.ReadFailed()) {
      run_->result = ArchiveError::kArchiveReadFailed;
      break;
    }
    if (!output_.Commit(n)) {
      run_->result = ArchiveError::kOutputWriteFailed;
      return 0;
    }
    crc = UpdateCrc16(crc, block, n);
    remaining -= static_cast<uint32_t>(n);
    run_->bytesExpanded += n;
    if (run_->progress) run_->progress(run_->bytesExpanded);
  }
  if (!stored) compressedLeft = decoder_.Finish();
  if (!output_.Flush() && run_->result == ArchiveError::kOk) run_->result = ArchiveError::kOutputWriteFailed;
  if (run_->result == ArchiveError::kOk && crc != entry_.crc) run_->result = ArchiveError::kOutputChecksumMismatch;
  return compressedLeft;
}

void ArchiveReader::ExpandEntry() {
  // Refused before anything is written: the caller may hold the output in
  // memory, and a tiny archive of many entries must not buy unbounded work.
  if (run_->entries >= kMaxEntries || entry_.originalSize > maxOriginalSize_ - run_->originalSizes) {
    run_->result = ArchiveError::kArchiveOutOfMemory;
    return;
  }
  ++run_->entries;
  run_->originalSizes += entry_.originalSize;
  if (!output_.Begin(run_->sink)) {
    run_->result = ArchiveError::kOutputCannotCreate;
    return;
  }
  uint64_t unread = 0;
  const char letter = MethodLetter();
  if (letter == 0) {
    run_->result = ArchiveError::kArchiveUnknownMethod;
  } else if (const std::optional<uint64_t> left = SkipExtendedHeaders()) {
    unread = ExpandData(letter, *left);
  }
  if (!output_.Close() && run_->result == ArchiveError::kOk) run_->result = ArchiveError::kOutputWriteFailed;
  if (run_->result != ArchiveError::kOk) return;
  if (!run_->sink.StampEntry()) {
    run_->result = ArchiveError::kOutputCannotStamp;
    return;
  }
  // The next header follows the entry's compressed bytes; a file that ends
  // first simply ends the archive.
  input_.Skip(unread);
}

}  // namespace archive
