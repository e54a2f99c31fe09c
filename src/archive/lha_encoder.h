#pragma once
// Our LHA encoder: a level-1 archive with one entry (CRC-16 and header
// checksum), methods -lh0- (stored), -lh4- (4096-byte dictionary) and -lh5-
// (8192-byte dictionary). Used by the package builder, the tests and qpm.
#include <cstdint>
#include <string>
#include <vector>

namespace archive {

enum class LhaMethod { kLh0, kLh4, kLh5 };

struct LhaEntrySpec {
  std::string name;       // the entry's file name (Shift-JIS)
  uint32_t dosTime = 0;   // MS-DOS date (high word) and time (low word), local time
  LhaMethod method = LhaMethod::kLh5;
};

std::vector<uint8_t> EncodeLhaArchive(const std::vector<uint8_t>& data, const LhaEntrySpec& entry);

}  // namespace archive
