#include "paperfiles/file_header.h"

#include <algorithm>
#include <cstring>

#include "platform/file_time.h"
#include "platform/little_endian.h"

namespace paperfiles {
namespace {

uint8_t PackedBcd(unsigned value) { return static_cast<uint8_t>((value / 10 % 10) * 16 + value % 10); }

}  // namespace

void MakeFileHeader(FileHeader& out, uint16_t firstNumber, uint8_t secondNumber, std::string_view tag) {
  out.fill(0);
  const size_t length = std::min(tag.size(), kHeaderTagSize - 1);
  std::memcpy(out.data() + kHeaderTagOffset, tag.data(), length);
  platform::WriteU16LE(out.data() + kHeaderFirstNumberOffset, firstNumber);
  out[kHeaderSecondNumberOffset] = secondNumber;
  const platform::SystemTime now = platform::GetSystemTime();
  out[kHeaderYearOffset] = PackedBcd(now.year % 100);
  out[kHeaderMonthOffset] = PackedBcd(now.month);
  out[kHeaderDayOffset] = PackedBcd(now.day);
  static constexpr uint8_t kMark[] = {0x19, 0x89, 0x02, 0x22};
  std::memcpy(out.data() + kHeaderMarkOffset, kMark, sizeof kMark);
}

void MakeVersionStamp(VersionStamp& out) {
  out.fill(0);
  platform::WriteU16LE(out.data() + kStampMajorOffset, 1);
  out[kStampMinorOffset] = 1;
  platform::WriteU16LE(out.data() + kStampSecondMajorOffset, 1);
  out[kStampSecondMinorOffset] = 1;
}

bool HeaderHasTag(const uint8_t* header, std::string_view tag) {
  const auto* begin = reinterpret_cast<const char*>(header + kHeaderTagOffset);
  const size_t length = strnlen(begin, kHeaderTagSize);
  return std::string_view(begin, length) == tag;
}

StampFields ReadStamp(const uint8_t* stamp) {
  return StampFields{platform::ReadU16LE(stamp + kStampMajorOffset), stamp[kStampMinorOffset],
                     platform::ReadU16LE(stamp + kStampSecondMajorOffset), stamp[kStampSecondMinorOffset]};
}

}  // namespace paperfiles
