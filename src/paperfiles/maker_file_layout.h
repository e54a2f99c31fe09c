#pragma once
// The maker file layout (little-endian):
//
//     0  128  FileHeader, tag "qpl"; its size field holds the total size
//   128    4  total size: 148 + 4 x N + size of the record area
//   132    8  VersionStamp, written 1.1/1.1, never tested
//   140    4  N, number of paper records (signed)
//   144  4(N+1)  offsets from the start of the record area: 0, start of
//                 record 1, ..., end of the last record
//   148 + 4N   record area, N records back to back
//
// Paper record (the same in the maker file and in the temporary copy):
//     0  8  version stamp of the paper's definition
//     8  4  revision (a copy of the body's)
//    12  4  S, the body's size
//    16  S  the paper body
#include <cstddef>
#include <cstdint>

namespace paperfiles {

inline constexpr char kMakerFileTag[] = "qpl";
inline constexpr size_t kMakerTotalSizeOffset = 128;
inline constexpr size_t kMakerStampOffset = 132;
inline constexpr size_t kMakerCountOffset = 140;
inline constexpr size_t kMakerOffsetTableOffset = 144;
// A file this long or shorter holds no maker file.
inline constexpr uint64_t kMakerMinimumLength = 136;

inline constexpr size_t kRecordVersionOffset = 0;
inline constexpr size_t kRecordRevisionOffset = 8;
inline constexpr size_t kRecordBodySizeOffset = 12;
inline constexpr size_t kRecordHeadSize = 16;

// Header, total size, stamp, N and the N + 1 offsets.
constexpr uint64_t MakerFilePrefixSize(uint64_t count) { return kMakerOffsetTableOffset + 4 * (count + 1); }

}  // namespace paperfiles
