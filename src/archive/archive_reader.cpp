#include "archive/archive_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "archive/archive_input.h"
#include "archive/archive_output.h"
#include "archive/crc16.h"
#include "archive/huffman_decoder.h"
#include "archive/lha_format.h"
#include "platform/error_mode.h"
#include "platform/file_time.h"
#include "platform/filesystem.h"
#include "platform/message_pump.h"
#include "platform/win_constants.h"
#include "platform/little_endian.h"
#include "text/sjis.h"

namespace archive {
namespace {

static_assert(ArchiveOutput::kHistory >= HuffmanDecoder::kHistory, "the output buffer keeps the dictionary");

// The reader's single module-wide state.
struct ReaderState {
  ArchiveInput input;
  ArchiveOutput output;
  HuffmanDecoder decoder;
  bool buffersHeld = false;
  bool running = false;
  uint64_t maxOriginalSize = kDefaultMaxOriginalSize;
  uint64_t expandedSoFar = 0;  // original sizes of this archive's entries so far
  uint32_t entriesSoFar = 0;

  uint32_t result = kExtractOk;
  std::array<uint8_t, 256> header{};
  size_t headerSize = 0;
  uint32_t compressedSize = 0;
  uint32_t originalSize = 0;
  uint16_t entryCrc = 0;
  platform::SystemTime archiveTime;
  std::string outputPath;
};

ReaderState& State() {
  static ReaderState state;
  return state;
}

// The name and extension of a path: whatever follows its last backslash
// (double-byte aware), slash or drive colon.
std::string NameAndExtension(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (text::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      start = i + 1;
    }
  }
  return path.substr(start);
}

uint32_t ShortReadCode(const ArchiveInput& input) {
  return input.ReadFailed() ? kArchiveReadFailed : kArchiveShortRead;
}

bool ReadArchiveTime(const std::string& path, platform::SystemTime& out) {
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  if (!attributes || (*attributes & platform::kAttrDirectory)) return false;
  platform::FileTimes times;
  if (platform::GetFileTimes(path, times) != platform::kErrorSuccess) return false;
  platform::FileTime local = 0;
  return platform::FileTimeToLocalFileTime(times.lastWrite, local) && platform::FileTimeToSystemTime(local, out);
}

bool StampOutput(const std::string& path, const platform::SystemTime& time) {
  platform::FileTime local = 0;
  platform::FileTime utc = 0;
  if (!platform::SystemTimeToFileTime(time, local) || !platform::LocalFileTimeToFileTime(local, utc)) return false;
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  if (!attributes || (*attributes & platform::kAttrDirectory)) return false;
  return platform::SetFileTimes(path, {utc, utc, utc}) == platform::kErrorSuccess;
}

// Reads the next entry header; false at the end of the archive or on a
// failure (then the result code is set).
bool ReadEntryHeader(ReaderState& s) {
  const int size = s.input.ReadByte();
  if (size <= 0) {
    // A zero byte or the end of the file ends the archive.
    if (s.input.ReadFailed()) s.result = kArchiveReadFailed;
    return false;
  }
  const int checksum = s.input.ReadByte();
  s.headerSize = static_cast<size_t>(size);
  if (checksum < 0 || s.input.ReadBlock(s.header.data(), s.headerSize) < s.headerSize) {
    s.result = ShortReadCode(s.input);
    return false;
  }
  unsigned sum = 0;
  for (size_t i = 0; i < s.headerSize; ++i) sum += s.header[i];
  if ((sum & 0xFF) != static_cast<unsigned>(checksum)) {
    s.result = kArchiveHeaderChecksum;
    return false;
  }
  if (s.headerSize < lha::kMinimumHeaderSize) {
    s.result = kArchiveHeaderBroken;
    return false;
  }
  s.compressedSize = platform::ReadU32LE(&s.header[lha::kCompressedSizeOffset]);
  s.originalSize = platform::ReadU32LE(&s.header[lha::kOriginalSizeOffset]);
  s.entryCrc = platform::ReadU16LE(&s.header[s.headerSize - lha::kCrcFromEnd]);
  return true;
}

// The method letter '0', '4' or '5', or 0 when the method is none of these.
char MethodLetter(const ReaderState& s) {
  const uint8_t* method = &s.header[lha::kMethodOffset];
  const char letter = static_cast<char>(method[lha::kMethodLetterOffset]);
  const bool templateMatches = method[0] == '-' && method[1] == 'l' && method[2] == 'h' && method[4] == '-';
  if (!templateMatches || (letter != '0' && letter != '4' && letter != '5')) return 0;
  return letter;
}

// Steps over the extended headers; answers the compressed bytes left after
// them, or nothing when the chain is broken (the result code is set).
std::optional<uint64_t> SkipExtendedHeaders(ReaderState& s) {
  uint64_t left = s.compressedSize;
  unsigned next = platform::ReadU16LE(&s.header[s.headerSize - lha::kExtendedSizeFromEnd]);
  while (next != 0) {
    // The size counts the whole extended header with its own 2-byte size field.
    if (next < 2 || next > left) {
      s.result = kArchiveHeaderBroken;
      return std::nullopt;
    }
    left -= next;
    uint8_t size[2];
    if (!s.input.Skip(next - 2) || s.input.ReadBlock(size, 2) < 2) {
      s.result = ShortReadCode(s.input);
      return std::nullopt;
    }
    next = platform::ReadU16LE(size);
  }
  return left;
}

// Expands the entry into the buffered output; answers the compressed bytes
// that were not read.
uint64_t ExpandData(ReaderState& s, char letter, uint64_t compressedLeft) {
  uint16_t crc = 0;
  const bool stored = letter == '0';
  if (!stored) s.decoder.DecodeStart(s.input, compressedLeft);
  uint32_t remaining = s.originalSize;
  while (remaining > 0 && s.result == kExtractOk) {
    const size_t n = std::min<uint32_t>(remaining, lha::kDictionarySize);
    // Each block is made where the output buffer will write it from.
    uint8_t* block = s.output.Reserve(n);
    if (stored) {
      if (s.input.ReadBlock(block, n) < n) {
        s.result = ShortReadCode(s.input);
        return 0;
      }
      compressedLeft -= std::min<uint64_t>(compressedLeft, n);
    } else if (!s.decoder.DecodeBlock(block, n)) {
      s.result = kArchiveBadTable;
      break;
    } else if (s.input.ReadFailed()) {
      s.result = kArchiveReadFailed;
      break;
    }
    if (!s.output.Commit(n)) {
      s.result = kOutputWriteFailed;
      return 0;
    }
    crc = UpdateCrc16(crc, block, n);
    remaining -= static_cast<uint32_t>(n);
    platform::PumpPendingMessages();
  }
  if (!stored) compressedLeft = s.decoder.Finish();
  if (!s.output.Flush() && s.result == kExtractOk) s.result = kOutputWriteFailed;
  if (s.result == kExtractOk && crc != s.entryCrc) s.result = kOutputChecksumMismatch;
  return compressedLeft;
}

void ExpandEntry(ReaderState& s) {
  // Refused before anything is written: the caller holds the output in
  // memory, and a tiny archive of many entries must not buy unbounded work.
  if (s.entriesSoFar >= kMaxEntries || s.originalSize > s.maxOriginalSize - s.expandedSoFar) {
    s.result = kArchiveOutOfMemory;
    return;
  }
  ++s.entriesSoFar;
  s.expandedSoFar += s.originalSize;
  if (!s.output.Create(s.outputPath)) {
    s.result = kOutputCannotCreate;
    return;
  }
  uint64_t unread = 0;
  const char letter = MethodLetter(s);
  if (letter == 0) {
    s.result = kArchiveUnknownMethod;
  } else if (const std::optional<uint64_t> left = SkipExtendedHeaders(s)) {
    unread = ExpandData(s, letter, *left);
  }
  if (!s.output.Close() && s.result == kExtractOk) s.result = kOutputWriteFailed;
  if (s.result != kExtractOk) return;
  if (!StampOutput(s.outputPath, s.archiveTime)) {
    s.result = kOutputCannotStamp;
    return;
  }
  // The next header follows the entry's compressed bytes; a file that ends
  // first simply ends the archive.
  s.input.Skip(unread);
}

}  // namespace

bool AllocArchiveBuffers() {
  ReaderState& s = State();
  if (s.buffersHeld) return false;
  if (!s.input.Allocate() || !s.output.Allocate()) {
    s.input.Release();
    s.output.Release();
    return false;
  }
  s.buffersHeld = true;
  return true;
}

void FreeArchiveBuffers() {
  ReaderState& s = State();
  if (s.running) return;
  s.input.Release();
  s.output.Release();
  s.buffersHeld = false;
}

uint32_t ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                        const std::string& archivePath) {
  ReaderState& s = State();
  if (!s.buffersHeld || s.running) return kArchiveOutOfMemory;
  // A removable or network drive that fails must come back as a result
  // code, not as a system box in the middle of the extraction.
  const platform::CriticalErrorsFailGuard errorMode;
  s.running = true;
  s.result = kExtractOk;
  s.expandedSoFar = 0;
  s.entriesSoFar = 0;
  const std::string folder = text::EndsWithBackslash(outputFolder) ? outputFolder : outputFolder + "\\";
  s.outputPath = folder + NameAndExtension(outputName);
  if (!ReadArchiveTime(archivePath, s.archiveTime)) {
    s.result = kArchiveNoTimeStamp;
  } else if (!s.input.Open(archivePath)) {
    s.result = kArchiveCannotOpen;
  } else {
    while (s.result == kExtractOk && ReadEntryHeader(s)) ExpandEntry(s);
  }
  s.input.Close();
  s.output.Abort();
  s.running = false;
  return s.result;
}

void SetMaxOriginalSize(uint64_t bytes) { State().maxOriginalSize = bytes; }

uint64_t GetMaxOriginalSize() { return State().maxOriginalSize; }

}  // namespace archive
