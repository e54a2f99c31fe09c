// Index reading, in memory: the input is read as an index. Whatever reads
// successfully and can be written must read again from the image written for
// it, and that reading must write the same image.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "paperfiles/file_header.h"
#include "paperfiles/paper_index.h"
#include "platform/bounded_reader.h"

namespace {

// The image without the date of writing: those are the only bytes that may
// differ between two writings of one index.
std::vector<uint8_t> Undated(std::vector<uint8_t> image) {
  for (size_t at = paperfiles::kHeaderYearOffset; at <= paperfiles::kHeaderDayOffset; ++at) image[at] = 0;
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  paperfiles::IndexModel index;
  if (!paperfiles::ReadIndex(platform::BoundedReader(std::span<const uint8_t>(data, size)), index)) return 0;
  const std::optional<std::vector<uint8_t>> image = paperfiles::BuildIndexImage(index);
  if (!image) return 0;  // nothing the index would write back

  paperfiles::IndexModel again;
  if (!paperfiles::ReadIndex(platform::BoundedReader(*image), again)) __builtin_trap();
  const std::optional<std::vector<uint8_t>> rewritten = paperfiles::BuildIndexImage(again);
  if (!rewritten || Undated(*rewritten) != Undated(*image)) __builtin_trap();
  return 0;
}
