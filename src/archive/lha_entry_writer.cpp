#include "archive/lha_entry_writer.h"

#include <algorithm>

#include "archive/lha_format.h"
#include "platform/little_endian.h"
#include "text/sjis.h"

namespace archive {
namespace {

// Cut to the longest prefix that fits, never inside a double-byte character.
std::string FittingName(const std::string& name) {
  size_t end = 0;
  while (end < name.size()) {
    const size_t width = text::IsLeadByte(static_cast<unsigned char>(name[end])) ? 2 : 1;
    if (end + width > lha::kMaximumNameLength) break;
    end += width;
  }
  return name.substr(0, std::min(end, name.size()));
}

}  // namespace

std::vector<uint8_t> WriteLhaEntry(const LhaRawEntry& entry) {
  const std::string name = FittingName(entry.name);
  const size_t headerSize = lha::kMinimumHeaderSize + name.size();
  std::vector<uint8_t> out(lha::kLeadingBytes + headerSize, 0);

  // Each extended header is its type and data followed by a 2-byte size
  // field that announces the next one (0 after the last).
  std::vector<uint8_t> extended;
  for (const std::vector<uint8_t>& header : entry.extendedHeaders) {
    extended.insert(extended.end(), header.begin(), header.end());
    extended.resize(extended.size() + 2);
  }
  // A size counts the whole extended header, its own size field included;
  // the header's last field announces the first one.
  std::vector<uint16_t> sizes;
  for (const std::vector<uint8_t>& header : entry.extendedHeaders) sizes.push_back(static_cast<uint16_t>(header.size() + 2));
  sizes.push_back(0);

  uint8_t* h = out.data() + lha::kLeadingBytes;
  std::copy_n(entry.method.begin(), std::min<size_t>(entry.method.size(), lha::kMethodLength), h + lha::kMethodOffset);
  const uint32_t compressedSize =
      entry.compressedSizeOverride.value_or(static_cast<uint32_t>(extended.size() + entry.body.size()));
  platform::WriteU32LE(h + lha::kCompressedSizeOffset, compressedSize);
  platform::WriteU32LE(h + lha::kOriginalSizeOffset, entry.originalSize);
  platform::WriteU32LE(h + lha::kTimeStampOffset, entry.dosTime);
  h[lha::kAttributeOffset] = lha::kAttributeArchive;
  h[lha::kLevelOffset] = lha::kHeaderLevel1;
  h[lha::kNameLengthOffset] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), h + lha::kNameOffset);
  platform::WriteU16LE(h + headerSize - lha::kCrcFromEnd, entry.crc);
  h[headerSize - lha::kOsIdFromEnd] = lha::kOsMsDos;
  platform::WriteU16LE(h + headerSize - lha::kExtendedSizeFromEnd, sizes[0]);
  size_t at = 0;
  for (size_t k = 0; k < entry.extendedHeaders.size(); ++k) {
    at += entry.extendedHeaders[k].size();
    platform::WriteU16LE(extended.data() + at, sizes[k + 1]);
    at += 2;
  }

  unsigned sum = 0;
  for (size_t k = 0; k < headerSize; ++k) sum += h[k];
  out[lha::kHeaderSizeOffset] = static_cast<uint8_t>(headerSize);
  out[lha::kHeaderChecksumOffset] = static_cast<uint8_t>(sum);
  out.insert(out.end(), extended.begin(), extended.end());
  out.insert(out.end(), entry.body.begin(), entry.body.end());
  return out;
}

}  // namespace archive
