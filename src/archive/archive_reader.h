#pragma once
// The LHA archive reader: expands every entry of a level-1 archive (methods
// -lh0-, -lh4-, -lh5-) into one output file, gives that file the archive's
// time stamp, and answers a result code. It shows no messages. An
// ArchiveReader owns its buffers and its state: one extraction runs at a
// time in it, bracketed by AllocBuffers and FreeBuffers. The program uses
// one reader for the whole process, through AllocArchiveBuffers,
// ExtractArchive and FreeArchiveBuffers.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/archive_input.h"
#include "archive/archive_output.h"
#include "archive/huffman_decoder.h"
#include "platform/file_time.h"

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

  // Expands every entry of the archive into outputFolder + the name and
  // extension of outputName (its own folder part is dropped); each entry
  // re-creates the file, so it ends up holding the last one. The result
  // code of the first failure, or kOk.
  ArchiveError Extract(const std::string& outputFolder, const std::string& outputName,
                       const std::string& archivePath);
  // The same through files the caller holds open: the archive is read from
  // its start and its time taken from its handle; the output is cut to
  // nothing and written from its start for each entry, then given that time.
  // Both stay open.
  ArchiveError Extract(platform::File& archive, platform::File& output);
  // The same for an archive held in memory, expanded into memory: expanded
  // ends up holding the last entry (nothing without one). The headers, the budget and the
  // expansion are Extract's; there is no file to create and no time stamp
  // to read or give.
  ArchiveError Expand(std::span<const uint8_t> archive, std::vector<uint8_t>& expanded);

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
  // The time of an archive that the caller holds, and the output that the
  // caller holds given it.
  bool ReadHeldArchiveTime(platform::File& archive);
  bool StampHeld();
  ArchiveError ShortReadCode() const;

  ArchiveInput input_;
  ArchiveOutput output_;
  HuffmanDecoder decoder_;
  bool buffersHeld_ = false;
  bool running_ = false;
  uint64_t maxOriginalSize_ = kDefaultMaxOriginalSize;
  uint64_t expandedSoFar_ = 0;  // original sizes of this archive's entries so far
  uint32_t entriesSoFar_ = 0;

  // Where the entries go: memory while Expand runs, else the output file
  // (one the caller holds, or outputPath_), which is stamped with the
  // archive's time.
  std::vector<uint8_t>* memoryOutput_ = nullptr;
  platform::File* heldOutput_ = nullptr;
  std::string outputPath_;
  platform::SystemTime archiveTime_;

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
// Extract; kArchiveOutOfMemory without the buffers.
ArchiveError ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                            const std::string& archivePath);
ArchiveError ExtractArchive(platform::File& archive, platform::File& output);
void SetMaxOriginalSize(uint64_t bytes);
uint64_t GetMaxOriginalSize();

}  // namespace archive
