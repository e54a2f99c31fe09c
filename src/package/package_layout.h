#pragma once
// Layout of a paper download package (.qpm). Little-endian throughout.
//
//   0   128  FileHeader, tag "qpm"; its size field holds the data-area offset
// 128     4  data-area offset again (the reader skips it)
// 132     8  VersionStamp
// 140     4  item count, signed
// 144     .  item records, one after another
//   .     .  data area: the stored bytes of every member
//
// Member entry:  u32 name length L (with its NUL), L name bytes,
//                u32 stored size, u32 data offset (from the data area's start)
// Item record:   main member entry,
//                i16 attached-member count n (negative counts as 0), n entries,
//                u32 extra flag (only the low 16 bits count), extra entry if set,
//                u32 length + target file name (with its NUL),
//                u32 length + product number (with its NUL)
#include <cstddef>
#include <cstdint>

#include "paperfiles/file_header.h"

namespace package {

using paperfiles::kPackageTag;

inline constexpr size_t kHeaderOffset = 0;
inline constexpr size_t kDataAreaOffsetField = 128;
inline constexpr size_t kStampOffset = 132;
inline constexpr size_t kItemCountOffset = 140;
inline constexpr size_t kItemRecordsOffset = 144;

// A file of this length or shorter is refused before anything is read.
inline constexpr uint64_t kMinimumRefusedLength = 136;

// Only the low half of the 32-bit extra flag is meaningful.
inline constexpr uint32_t kExtraFlagMask = 0xFFFF;

// The newest package version the reader accepts: 1.1.
inline constexpr uint16_t kNewestMajorVersion = 1;
inline constexpr uint8_t kNewestMinorVersion = 1;

}  // namespace package
