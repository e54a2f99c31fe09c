// Our encoder then the archive reader, in memory: every input must come back
// unchanged, with each method (chosen by the first byte).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/lha_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static archive::ArchiveReader reader;
  static const bool buffersHeld = reader.AllocBuffers();
  if (!buffersHeld) __builtin_trap();
  if (size == 0) return 0;
  const archive::LhaMethod methods[] = {archive::LhaMethod::kLh5, archive::LhaMethod::kLh4, archive::LhaMethod::kLh0};
  const std::vector<uint8_t> input(data + 1, data + size);
  const std::vector<uint8_t> archived = archive::EncodeLhaArchive(input, {"fuzz.bin", 0, methods[data[0] % 3]});
  std::vector<uint8_t> expanded;
  if (reader.Expand(archived, expanded) != archive::ArchiveError::kOk) __builtin_trap();
  if (expanded != input) __builtin_trap();
  return 0;
}
