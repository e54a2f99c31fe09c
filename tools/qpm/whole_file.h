#pragma once
// Whole-file reads and writes for qpm, with the reason on stderr on failure.
#include <cstdint>
#include <string>
#include <vector>

namespace qpm {

// The largest file an LHA entry can describe: its sizes are 32-bit.
inline constexpr uint64_t kLargestArchivableFile = 0xFFFFFFFFull;

// Reads a file that is to become an LHA entry; a larger file than the format
// can describe is refused before anything is read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace qpm
