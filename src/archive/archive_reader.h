#pragma once
// The LHA archive reader: expands every entry of a level-1 archive (methods
// -lh0-, -lh4-, -lh5-) from a byte source into one sink (a file, given the
// archive's time stamp, in the program), tells the caller's progress
// callback after every block, and answers a result code. It shows no
// messages and pumps no window messages. An ArchiveReader owns its buffers
// and its state: one extraction runs at a time in it, bracketed by
// AllocBuffers and FreeBuffers. The program uses one reader for the whole
// process (process_archive_reader.h); the file forms are in
// archive_file_extraction.h.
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
  bool Ready() const { return buffersHeld_ && !run_; }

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

  // One extraction while it runs: where it goes, who is told, how far it
  // got against the budget, and its result so far.
  struct Run {
    ArchiveSink& sink;
    const ExpansionProgress& progress;
    ArchiveError result = ArchiveError::kOk;
    uint64_t originalSizes = 0;  // the entries' original sizes so far, against the budget
    uint32_t entries = 0;
    uint64_t bytesExpanded = 0;  // what the entries have expanded to so far, for progress
  };

  // The entry being read: its header bytes after the checksum byte, and the
  // fields taken from them.
  struct EntryHeader {
    std::array<uint8_t, 256> bytes{};
    size_t size = 0;
    uint32_t compressedSize = 0;
    uint32_t originalSize = 0;
    uint16_t crc = 0;
  };

  // Expands entry after entry until the end of the archive or a failure.
  void ExpandEntries();

  bool ReadEntryHeader();
  char MethodLetter() const;
  std::optional<uint64_t> SkipExtendedHeaders();
  uint64_t ExpandData(char letter, uint64_t compressedLeft);
  void ExpandEntry();
  ArchiveError ShortReadCode() const;

  // The buffers and the decoder, from AllocBuffers to FreeBuffers.
  ArchiveInput input_;
  ArchiveOutput output_;
  HuffmanDecoder decoder_;
  bool buffersHeld_ = false;
  uint64_t maxOriginalSize_ = kDefaultMaxOriginalSize;

  std::optional<Run> run_;  // set while an extraction runs
  EntryHeader entry_;
};

}  // namespace archive
