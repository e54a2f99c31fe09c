// Arbitrary bytes as an LHA archive, expanded in memory by an archive
// reader: it must never crash, hang, or read or write out of bounds, and
// what it expands stays within its budget. The buffers are held for the
// whole run, as one extraction after another would use them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/archive_reader.h"

namespace {

struct Reader {
  Reader() {
    if (!reader.AllocBuffers()) __builtin_trap();
    // Large entries are refused early so a run stays fast; hostile sizes
    // are still checked against the limit.
    reader.SetMaxOriginalSize(1 << 20);
  }
  archive::ArchiveReader reader;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Reader scratch;
  std::vector<uint8_t> expanded;
  const archive::ArchiveError result = scratch.reader.Expand(std::span<const uint8_t>(data, size), expanded);
  // The last entry is all that is kept, and no entry passes the budget.
  if (result == archive::ArchiveError::kOk && expanded.size() > scratch.reader.GetMaxOriginalSize()) __builtin_trap();
  return 0;
}
