#include "env/read_only_clearing.h"

#include <optional>

#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace env {
namespace {

constexpr uint32_t kKeptAttributes = platform::kAttrHidden | platform::kAttrSystem | platform::kAttrArchive;

}  // namespace

void ClearPaperReadOnly(const std::string& paperFolder) {
  if (paperFolder.empty()) return;
  // A failure ends the step: the files not yet visited keep their
  // attributes; the update goes on and reports any file it then cannot
  // write.
  (void)(ClearReadOnlyByExtension(paperFolder, "qpl") && ClearReadOnlyByExtension(paperFolder + "\\emf", "emf") &&
         ClearReadOnlyByExtension(paperFolder + "\\jpg", "jpg"));
}

platform::Status ClearReadOnlyByExtension(const std::string& folder, const std::string& extension) {
  for (const platform::FindEntry& entry : platform::FindFiles(folder + "\\*." + extension)) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    // A file gone meanwhile needs nothing cleared.
    if (const platform::Expected<ClearResult> cleared = ClearReadOnly(folder + "\\" + entry.name); !cleared)
      return cleared;
  }
  return {};
}

platform::Expected<ClearResult> ClearReadOnly(const std::string& path) {
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  if (!attributes) return ClearResult::kNotCleared;
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
  if (!times) return ClearResult::kNotCleared;
  uint32_t cleared = *attributes & kKeptAttributes;
  if (cleared == 0) cleared = platform::kAttrNormal;
  // Attributes first: the times of a read-only file cannot be written.
  if (platform::Status written = platform::SetFileAttributes(path, cleared); !written) return written.Error();
  if (platform::Status written = platform::SetFileTimes(path, *times); !written) return written.Error();
  return ClearResult::kCleared;
}

}  // namespace env
