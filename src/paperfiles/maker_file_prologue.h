#pragma once
// The part of a maker file before its records (maker_file_layout.h), as
// every writer of maker files writes it.
#include <cstdint>
#include <vector>

#include "platform/byte_writer.h"

namespace paperfiles {

// The header with today's date and total in its size field, the total size,
// the stamp 1.1/1.1, N and the N + 1 offsets (N = offsets.size() - 1).
void WriteMakerPrologue(platform::ByteWriter& out, uint32_t total, const std::vector<uint32_t>& offsets);

}  // namespace paperfiles
