#pragma once
// Whole-file reads and writes for qpm, with the reason on stderr on failure.
#include <cstdint>
#include <string>
#include <vector>

namespace qpm {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace qpm
