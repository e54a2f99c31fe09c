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
  if (running_) return;
  input_.Release();
  output_.Release();
  buffersHeld_ = false;
}

ArchiveError ArchiveReader::Extract(platform::ByteSource& archive, ArchiveSink& output,
                                    const ExpansionProgress& progress) {
  if (const ArchiveError refused = Begin(); refused != ArchiveError::kOk) return refused;
  sink_ = &output;
  progress_ = &progress;
  input_.Open(archive);
  ExpandEntries();
  End();
  return result_;
}

ArchiveError ArchiveReader::Begin() {
  if (!buffersHeld_ || running_) return ArchiveError::kArchiveOutOfMemory;
  running_ = true;
  result_ = ArchiveError::kOk;
  expandedSoFar_ = 0;
  entriesSoFar_ = 0;
  bytesExpanded_ = 0;
  return ArchiveError::kOk;
}

void ArchiveReader::ExpandEntries() {
  while (result_ == ArchiveError::kOk && ReadEntryHeader()) ExpandEntry();
}

void ArchiveReader::End() {
  input_.Close();
  output_.Abort();
  sink_ = nullptr;
  progress_ = nullptr;
  running_ = false;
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
    if (input_.ReadFailed()) result_ = ArchiveError::kArchiveReadFailed;
    return false;
  }
  const int checksum = input_.ReadByte();
  headerSize_ = static_cast<size_t>(size);
  if (checksum < 0 || input_.ReadBlock(header_.data(), headerSize_) < headerSize_) {
    result_ = ShortReadCode();
    return false;
  }
  unsigned sum = 0;
  for (size_t i = 0; i < headerSize_; ++i) sum += header_[i];
  if ((sum & 0xFF) != static_cast<unsigned>(checksum)) {
    result_ = ArchiveError::kArchiveHeaderChecksum;
    return false;
  }
  if (headerSize_ < lha::kMinimumHeaderSize) {
    result_ = ArchiveError::kArchiveHeaderBroken;
    return false;
  }
  compressedSize_ = platform::ReadU32LE(&header_[lha::kCompressedSizeOffset]);
  originalSize_ = platform::ReadU32LE(&header_[lha::kOriginalSizeOffset]);
  entryCrc_ = platform::ReadU16LE(&header_[headerSize_ - lha::kCrcFromEnd]);
  return true;
}

// The method letter '0', '4' or '5', or 0 when the method is none of these.
char ArchiveReader::MethodLetter() const {
  const uint8_t* method = &header_[lha::kMethodOffset];
  const char letter = static_cast<char>(method[lha::kMethodLetterOffset]);
  const bool templateMatches = method[0] == '-' && method[1] == 'l' && method[2] == 'h' && method[4] == '-';
  if (!templateMatches || (letter != '0' && letter != '4' && letter != '5')) return 0;
  return letter;
}

// Steps over the extended headers; answers the compressed bytes left after
// them, or nothing when the chain is broken (the result code is set).
std::optional<uint64_t> ArchiveReader::SkipExtendedHeaders() {
  uint64_t left = compressedSize_;
  unsigned next = platform::ReadU16LE(&header_[headerSize_ - lha::kExtendedSizeFromEnd]);
  while (next != 0) {
    // The size counts the whole extended header with its own 2-byte size field.
    if (next < 2 || next > left) {
      result_ = ArchiveError::kArchiveHeaderBroken;
      return std::nullopt;
    }
    left -= next;
    uint8_t size[2];
    if (!input_.Skip(next - 2) || input_.ReadBlock(size, 2) < 2) {
      result_ = ShortReadCode();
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
  uint32_t remaining = originalSize_;
  while (remaining > 0 && result_ == ArchiveError::kOk) {
    const size_t n = std::min<uint32_t>(remaining, lha::kDictionarySize);
    // Each block is made where the output buffer will write it from.
    uint8_t* block = output_.Reserve(n);
    if (stored) {
      if (input_.ReadBlock(block, n) < n) {
        result_ = ShortReadCode();
        return 0;
      }
      compressedLeft -= std::min<uint64_t>(compressedLeft, n);
    } else if (!decoder_.DecodeBlock(block, n)) {
      result_ = ArchiveError::kArchiveBadTable;
      break;
    } else if (input_.ReadFailed()) {
      result_ = ArchiveError::kArchiveReadFailed;
      break;
    }
    if (!output_.Commit(n)) {
      result_ = ArchiveError::kOutputWriteFailed;
      return 0;
    }
    crc = UpdateCrc16(crc, block, n);
    remaining -= static_cast<uint32_t>(n);
    bytesExpanded_ += n;
    if (*progress_) (*progress_)(bytesExpanded_);
  }
  if (!stored) compressedLeft = decoder_.Finish();
  if (!output_.Flush() && result_ == ArchiveError::kOk) result_ = ArchiveError::kOutputWriteFailed;
  if (result_ == ArchiveError::kOk && crc != entryCrc_) result_ = ArchiveError::kOutputChecksumMismatch;
  return compressedLeft;
}

void ArchiveReader::ExpandEntry() {
  // Refused before anything is written: the caller may hold the output in
  // memory, and a tiny archive of many entries must not buy unbounded work.
  if (entriesSoFar_ >= kMaxEntries || originalSize_ > maxOriginalSize_ - expandedSoFar_) {
    result_ = ArchiveError::kArchiveOutOfMemory;
    return;
  }
  ++entriesSoFar_;
  expandedSoFar_ += originalSize_;
  if (!output_.Begin(*sink_)) {
    result_ = ArchiveError::kOutputCannotCreate;
    return;
  }
  uint64_t unread = 0;
  const char letter = MethodLetter();
  if (letter == 0) {
    result_ = ArchiveError::kArchiveUnknownMethod;
  } else if (const std::optional<uint64_t> left = SkipExtendedHeaders()) {
    unread = ExpandData(letter, *left);
  }
  if (!output_.Close() && result_ == ArchiveError::kOk) result_ = ArchiveError::kOutputWriteFailed;
  if (result_ != ArchiveError::kOk) return;
  if (!sink_->StampEntry()) {
    result_ = ArchiveError::kOutputCannotStamp;
    return;
  }
  // The next header follows the entry's compressed bytes; a file that ends
  // first simply ends the archive.
  input_.Skip(unread);
}

}  // namespace archive
