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
#include "support/scoped_temp_path.h"
#include "support/test_folder.h"

namespace {

// A temporary folder of the target's own, where the work files land and
// are found again if any is left.
struct Scratch {
  testsupport::TestFolder folder;
  testsupport::ScopedTempPath temp{folder.Path()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  if (size == 0) return 0;
  const archive::LhaMethod methods[] = {archive::LhaMethod::kLh5, archive::LhaMethod::kLh4, archive::LhaMethod::kLh0};
  const std::vector<uint8_t> input(data + 1, data + size);
  const std::vector<uint8_t> archived = archive::EncodeLhaArchive(input, {"fuzz.bin", 0, methods[data[0] % 3]});
  const archive::ArchiveExpansion expanded = archive::ExpandArchiveData(archived.data(), archived.size());
  if (!expanded.bytes || *expanded.bytes != input || !expanded.failureMessage.empty()) __builtin_trap();
  if (!testsupport::ListFolder(scratch.folder.Path()).empty()) __builtin_trap();
  return 0;
}
