#pragma once
// Writes one level-1 LHA entry from its fields: header (checksum computed),
// extended headers and the stored bytes. Our encoder uses it, and tests
// build damaged archives with it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace archive {

struct LhaRawEntry {
  std::string method = "-lh5-";  // five bytes
  std::vector<uint8_t> body;     // the data as stored (compressed or not)
  uint32_t originalSize = 0;
  uint16_t crc = 0;
  uint32_t dosTime = 0;
  std::string name;  // cut to what a one-byte header size can hold
  // Each extended header's type byte and data; the size fields are added.
  std::vector<std::vector<uint8_t>> extendedHeaders;
  // Written instead of the true compressed size (extended headers + body).
  std::optional<uint32_t> compressedSizeOverride;
};

std::vector<uint8_t> WriteLhaEntry(const LhaRawEntry& entry);

}  // namespace archive
