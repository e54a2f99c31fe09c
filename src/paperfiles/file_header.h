#pragma once
// The prologue of every file in the system's own formats: a 128-byte
// FileHeader and an 8-byte VersionStamp.
//
// FileHeader (little-endian):
//   0  18  tag, zero-terminated, zero-filled ("qpm", "qpl", "qps")
//  18   2  first number (writers store 1)
//  20   1  second number (writers store 1)
//  21   3  UTC date of writing: year mod 100, month, day, packed BCD
//  24   4  size field (meaning per format)
//  28  32  zero
//  60   4  19 89 02 22
//  64  64  zero
// VersionStamp:
//   0   2  major    2  1  minor    3  1  zero
//   4   2  second major    6  1  second minor    7  1  zero
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace paperfiles {

inline constexpr size_t kFileHeaderSize = 128;
inline constexpr size_t kVersionStampSize = 8;

inline constexpr size_t kHeaderTagOffset = 0;
inline constexpr size_t kHeaderTagSize = 18;
inline constexpr size_t kHeaderFirstNumberOffset = 18;
inline constexpr size_t kHeaderSecondNumberOffset = 20;
inline constexpr size_t kHeaderYearOffset = 21;
inline constexpr size_t kHeaderMonthOffset = 22;
inline constexpr size_t kHeaderDayOffset = 23;
inline constexpr size_t kHeaderSizeFieldOffset = 24;
inline constexpr size_t kHeaderMarkOffset = 60;

inline constexpr size_t kStampMajorOffset = 0;
inline constexpr size_t kStampMinorOffset = 2;
inline constexpr size_t kStampSecondMajorOffset = 4;
inline constexpr size_t kStampSecondMinorOffset = 6;

// The package's tag; its layout is the package layer's (package/package_layout.h),
// the tag is here so that the kinds of file can be told apart in this layer.
inline constexpr char kPackageTag[] = "qpm";

using FileHeader = std::array<uint8_t, kFileHeaderSize>;
using VersionStamp = std::array<uint8_t, kVersionStampSize>;

// Builds a header with the current UTC date; the size field stays 0. The tag
// has at most 17 characters (a longer one is cut).
void MakeFileHeader(FileHeader& out, uint16_t firstNumber, uint8_t secondNumber, std::string_view tag);
// The stamp every writer stores: 1, 1, 0, 1, 1, 0.
void MakeVersionStamp(VersionStamp& out);

// Whether the header's zero-terminated tag equals tag, byte for byte.
bool HeaderHasTag(const uint8_t* header, std::string_view tag);

struct StampFields {
  uint16_t major = 0;
  uint8_t minor = 0;
  uint16_t secondMajor = 0;
  uint8_t secondMinor = 0;
};
StampFields ReadStamp(const uint8_t* stamp);

}  // namespace paperfiles
