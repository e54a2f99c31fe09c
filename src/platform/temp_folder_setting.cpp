// The temporary folder a caller chose in place of the platform's own; each
// backend's GetTempPath answers it when set.
#include "platform/filesystem.h"
#include "platform/process_slots.h"
#include "text/sjis.h"

namespace platform {

void SetTempPathForTesting(const std::string& folder) {
  std::string& chosen = CurrentProcessSlots().tempFolder;
  chosen = folder;
  if (!chosen.empty() && !text::EndsWithBackslash(chosen)) chosen += '\\';
}

}  // namespace platform
