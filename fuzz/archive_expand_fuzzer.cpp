// Arbitrary bytes as a package member's LHA archive, expanded the way the
// program expands every member (ExpandArchiveData: the process's reader, the
// "QMA"/"QMB" work files, the result codes and their messages): it must
// never crash, hang, or read or write out of bounds; what it expands, and
// what its progress tells, stays within the budget; and no work file is left
// behind, whatever the input.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "archive/extraction_driver.h"
#include "archive/process_archive_reader.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"

namespace {

// A temporary folder of the target's own, where the work files land and
// are found again if any is left.
struct Scratch {
  // Large entries are refused early so a run stays fast; hostile sizes are
  // still checked against the limit.
  Scratch() { archive::SetMaxOriginalSize(1 << 20); }
  testsupport::TestFolder folder;
  testsupport::ScopedTempPath temp{folder.Path()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  const uint64_t budget = archive::GetMaxOriginalSize();
  uint64_t told = 0;
  const archive::ArchiveExpansion expanded = archive::ExpandArchiveData(data, size, [&](uint64_t bytesSoFar) {
    // The count only grows, and never past what the budget lets expand.
    if (bytesSoFar <= told || bytesSoFar > budget) __builtin_trap();
    told = bytesSoFar;
  });
  // The last entry is all that is kept, and no entry passes the budget.
  if (expanded.bytes && expanded.bytes->size() > budget) __builtin_trap();
  if (!testsupport::ListFolder(scratch.folder.Path()).empty()) __builtin_trap();
  return 0;
}
