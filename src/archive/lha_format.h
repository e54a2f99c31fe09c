#pragma once
// The level-1 LHA entry header and the constants of the -lh4-/-lh5- bit
// stream, shared by the archive reader and our encoder.
//
// Entry header, offsets from the entry's first byte:
//
//   0      header size H: bytes that follow the checksum byte (0 ends the archive)
//   1      header checksum: sum of those H bytes, modulo 256
//   2..6   method "-lh0-", "-lh4-" or "-lh5-"
//   7..10  compressed size (extended headers included)
//   11..14 original size
//   15..18 MS-DOS time stamp
//   19     attribute
//   20     header level (1)
//   21     name length N
//   22..   name (N bytes)
//   H-3    CRC-16 of the expanded data (2 bytes)
//   H-1    operating-system id
//   H      size of the first extended header (2 bytes, 0 = none)
//
// The header buffer holds the H bytes after the checksum byte, so its offsets
// are the entry offsets minus 2 ("method-field offsets").
#include <cstddef>
#include <cstdint>

namespace archive::lha {

// Entry offsets of the two leading bytes.
inline constexpr size_t kHeaderSizeOffset = 0;
inline constexpr size_t kHeaderChecksumOffset = 1;
inline constexpr size_t kLeadingBytes = 2;

// Offsets inside the header buffer (from the method field).
inline constexpr size_t kMethodOffset = 0;
inline constexpr size_t kMethodLength = 5;
inline constexpr size_t kMethodLetterOffset = 3;
inline constexpr size_t kCompressedSizeOffset = 5;
inline constexpr size_t kOriginalSizeOffset = 9;
inline constexpr size_t kTimeStampOffset = 13;
inline constexpr size_t kAttributeOffset = 17;
inline constexpr size_t kLevelOffset = 18;
inline constexpr size_t kNameLengthOffset = 19;
inline constexpr size_t kNameOffset = 20;
// Counted back from the end of the header buffer (H bytes).
inline constexpr size_t kCrcFromEnd = 5;
inline constexpr size_t kOsIdFromEnd = 3;
inline constexpr size_t kExtendedSizeFromEnd = 2;
// The fields a level-1 header must hold with an empty name: method to name
// length (20 bytes), CRC (2), OS id (1), first extended-header size (2).
inline constexpr size_t kMinimumHeaderSize = 25;
inline constexpr size_t kMaximumNameLength = 255 - kMinimumHeaderSize;

inline constexpr uint8_t kAttributeArchive = 0x20;
inline constexpr uint8_t kHeaderLevel1 = 1;
inline constexpr uint8_t kOsMsDos = 'M';

// The -lh4-/-lh5- bit stream.
inline constexpr unsigned kDictionaryBits = 13;
inline constexpr unsigned kDictionarySize = 1u << kDictionaryBits;  // 8192
inline constexpr unsigned kWindowMask = kDictionarySize - 1;
inline constexpr unsigned kMaxMatch = 256;
inline constexpr unsigned kMinMatch = 3;
inline constexpr unsigned kNC = 256 + kMaxMatch - kMinMatch + 1;  // 510 characters and lengths
inline constexpr unsigned kNT = 19;  // code-length alphabet
inline constexpr unsigned kNP = 14;  // position alphabet
inline constexpr unsigned kCBit = 9;
inline constexpr unsigned kTBit = 5;
inline constexpr unsigned kPBit = 4;
inline constexpr unsigned kSpecialIndex = 3;  // after the third NT length, a 2-bit zero run
inline constexpr unsigned kMaxCodeLength = 16;
// Character code c > 255 is a copy of c - kCopyBias bytes.
inline constexpr unsigned kCopyBias = 256 - kMinMatch;  // 253

}  // namespace archive::lha
