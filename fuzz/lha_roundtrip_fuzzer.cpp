// Our encoder, then the program's own expansion of a package member
// (ExpandArchiveData, through its work files): every input must come back
// unchanged, with each method (chosen by the first byte), without a message
// and without a work file left behind.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/extraction_driver.h"
#include "archive/lha_encoder.h"
#include "support/scratch_temp_folder.h"
#include "support/silent_message_boxes.h"

namespace {

struct Scratch {
  fuzzsupport::ScratchTempFolder temp;
  fuzzsupport::SilentMessageBoxes boxes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const archive::LhaMethod methods[] = {archive::LhaMethod::kLh5, archive::LhaMethod::kLh4, archive::LhaMethod::kLh0};
  const std::vector<uint8_t> input(data + 1, data + size);
  const std::vector<uint8_t> archived = archive::EncodeLhaArchive(input, {"fuzz.bin", 0, methods[data[0] % 3]});
  const std::optional<std::vector<uint8_t>> expanded = archive::ExpandArchiveData(archived.data(), archived.size());
  if (!expanded || *expanded != input) __builtin_trap();
  if (scratch.boxes.shown != 0 || !scratch.temp.Empty()) __builtin_trap();
  return 0;
}
