#pragma once
// The LHA archive reader: expands every entry of a level-1 archive (methods
// -lh0-, -lh4-, -lh5-) from a byte source into one sink (a file, given the
// archive's time stamp, in the program), tells the caller's progress
// callback after every block, and answers a result code. It shows no
// messages and pumps no window messages. An ArchiveReader owns its buffers
// and its state: one extraction runs at a time in it, bracketed by
// AllocBuffers and FreeBuffers. The program uses one reader for the whole
// process, through AllocArchiveBuffers, ExtractArchive and
// FreeArchiveBuffers; the file forms are in archive_file_extraction.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_output.h"
#include "archive/archive_sink.h"
#include "archive/expansion_progress.h"
#include "archive/huffman_decoder.h"
#include "platform/byte_source.h"
#include "platform/file.h"

namespace archive {

// The expansion budget of one archive: its entries' original sizes together
// may not exceed this, and it may hold at most kMaxEntries entries; the entry
// that would go past either is refused (kArchiveOutOfMemory). A member holds
// one entry, so neither bound is near what a real package needs.
inline constexpr uint64_t kDefaultMaxOriginalSize = 256ull * 1024 * 1024;
inline constexpr uint32_t kMaxEntries = 1024;

class ArchiveReader {
 public:
  ArchiveReader() = default;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // Both 0x163E00-byte buffers, zero-filled. False when they cannot be had,
  // or when they are already held.
  bool AllocBuffers();
  // Lets the buffers go, unless an extraction is running.
  void FreeBuffers();

  // Whether an extraction can start: the buffers are held and none runs.
  bool Ready() const { return buffersHeld_ && !running_; }

  // Expands every entry of the archive, read from its first byte, into
  // output: each entry begins it anew, so it ends up holding the last one,
  // stamped once it expanded whole. progress, when given, is told after
  // every block. The result code of the first failure, or kOk
  // (kArchiveOutOfMemory when not Ready).
  ArchiveError Extract(platform::ByteSource& archive, ArchiveSink& output, const ExpansionProgress& progress = {});

  void SetMaxOriginalSize(uint64_t bytes) { maxOriginalSize_ = bytes; }
  uint64_t GetMaxOriginalSize() const { return maxOriginalSize_; }

 private:
  static_assert(ArchiveOutput::kHistory >= HuffmanDecoder::kHistory, "the output buffer keeps the dictionary");

  // Makes ready for one archive; kOk, or the code that refuses it.
  ArchiveError Begin();
  // Expands entry after entry until the end of the archive or a failure.
  void ExpandEntries();
  void End();

  bool ReadEntryHeader();
  char MethodLetter() const;
  std::optional<uint64_t> SkipExtendedHeaders();
  uint64_t ExpandData(char letter, uint64_t compressedLeft);
  void ExpandEntry();
  ArchiveError ShortReadCode() const;

  ArchiveInput input_;
  ArchiveOutput output_;
  HuffmanDecoder decoder_;
  bool buffersHeld_ = false;
  bool running_ = false;
  uint64_t maxOriginalSize_ = kDefaultMaxOriginalSize;
  uint64_t expandedSoFar_ = 0;  // original sizes of this archive's entries so far
  uint32_t entriesSoFar_ = 0;
  uint64_t bytesExpanded_ = 0;  // what this archive's entries have expanded to so far

  // Set while an extraction runs.
  ArchiveSink* sink_ = nullptr;
  const ExpansionProgress* progress_ = nullptr;

  ArchiveError result_ = ArchiveError::kOk;
  std::array<uint8_t, 256> header_{};
  size_t headerSize_ = 0;
  uint32_t compressedSize_ = 0;
  uint32_t originalSize_ = 0;
  uint16_t entryCrc_ = 0;
};

// The process's one reader, as the program reaches it.
// AllocBuffers: false when they cannot be had, or when they are already held
// (an extraction is running).
bool AllocArchiveBuffers();
void FreeArchiveBuffers();
// The file forms of archive_file_extraction.h; kArchiveOutOfMemory without
// the buffers.
ArchiveError ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                            const std::string& archivePath, const ExpansionProgress& progress = {});
ArchiveError ExtractArchive(platform::File& archive, platform::File& output, const ExpansionProgress& progress = {});
void SetMaxOriginalSize(uint64_t bytes);
uint64_t GetMaxOriginalSize();

}  // namespace archive
