// History manifest reading, in memory: the input is read as an entry's
// manifest. Whatever reads must name files inside the paper folder only,
// and must read again, the same, from what is written for it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "text/sjis.h"
#include "update/history_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const update::ManifestReading reading = update::ReadManifest(std::span<const uint8_t>(data, size));
  if (!reading.manifest) {
    if (reading.problem.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  for (const update::HistoryFile& file : reading.manifest->files) {
    if (!text::IsPlainFileName(file.name)) __builtin_trap();
    if (!file.folder.empty() && !text::IsPlainFileName(file.folder)) __builtin_trap();
  }
  const update::ManifestReading again = update::ReadManifest(update::WriteManifest(*reading.manifest));
  if (!again.manifest || !(*again.manifest == *reading.manifest)) __builtin_trap();
  return 0;
}
