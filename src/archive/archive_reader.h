#pragma once
// The LHA archive reader: expands every entry of a level-1 archive (methods
// -lh0-, -lh4-, -lh5-) into one output file, gives that file the archive's
// time stamp, and answers a result code. It shows no messages. Its state is
// one module-wide instance: one extraction runs at a time, bracketed by
// AllocArchiveBuffers and FreeArchiveBuffers.
#include <cstdint>
#include <string>

namespace archive {

// Result codes: 0 is success, 0x1... concerns the output file, 0x2... the archive.
inline constexpr uint32_t kExtractOk = 0;
inline constexpr uint32_t kOutputCannotCreate = 0x10000001;
inline constexpr uint32_t kOutputCannotStamp = 0x10000008;
inline constexpr uint32_t kOutputWriteFailed = 0x1000000B;
inline constexpr uint32_t kOutputChecksumMismatch = 0x1000000E;
inline constexpr uint32_t kArchiveCannotOpen = 0x20000002;
// A header that cannot hold its own fields, or an extended-header chain
// whose sizes are 1 or run past the entry's compressed size.
inline constexpr uint32_t kArchiveHeaderBroken = 0x20000003;
inline constexpr uint32_t kArchiveHeaderChecksum = 0x20000004;
inline constexpr uint32_t kArchiveUnknownMethod = 0x20000005;
// The file ends inside a header, an extended header or stored data.
inline constexpr uint32_t kArchiveShortRead = 0x20000006;
// Reading the archive file failed.
inline constexpr uint32_t kArchiveReadFailed = 0x20000007;
inline constexpr uint32_t kArchiveNoTimeStamp = 0x20000009;
inline constexpr uint32_t kArchiveBadTable = 0x2000000A;
// No buffers (AllocArchiveBuffers not called or failed, or an extraction
// already running), or an entry that would take the archive past its
// expansion budget or its entry count: refused before anything is written.
inline constexpr uint32_t kArchiveOutOfMemory = 0x2000000F;

// Both 0x163E00-byte buffers, zero-filled. False when they cannot be had,
// or when they are already held (an extraction is running).
bool AllocArchiveBuffers();
void FreeArchiveBuffers();

// Expands every entry of the archive into outputFolder + the name and
// extension of outputName (its own folder part is dropped); each entry
// re-creates the file, so it ends up holding the last one. The result code
// of the first failure, or 0.
uint32_t ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                        const std::string& archivePath);

// The expansion budget of one archive: its entries' original sizes together
// may not exceed this, and it may hold at most kMaxEntries entries; the entry
// that would go past either is refused (kArchiveOutOfMemory). A member holds
// one entry, so neither bound is near what a real package needs.
inline constexpr uint64_t kDefaultMaxOriginalSize = 256ull * 1024 * 1024;
inline constexpr uint32_t kMaxEntries = 1024;
void SetMaxOriginalSize(uint64_t bytes);
uint64_t GetMaxOriginalSize();

}  // namespace archive
