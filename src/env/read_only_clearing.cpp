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
  try {
    ClearReadOnlyByExtension(paperFolder, "qpl");
    ClearReadOnlyByExtension(paperFolder + "\\emf", "emf");
    ClearReadOnlyByExtension(paperFolder + "\\jpg", "jpg");
  } catch (const platform::FileError&) {
    // The files not yet visited keep their attributes; the update goes on and
    // reports any file it then cannot write.
  }
}

void ClearReadOnlyByExtension(const std::string& folder, const std::string& extension) {
  for (const platform::FindEntry& entry : platform::FindFiles(folder + "\\*." + extension)) {
    if (entry.attributes & platform::kAttrDirectory) continue;
    (void)ClearReadOnly(folder + "\\" + entry.name);  // a file gone meanwhile needs nothing cleared
  }
}

ClearResult ClearReadOnly(const std::string& path) {
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  platform::FileTimes times;
  if (!attributes || platform::GetFileTimes(path, times) != platform::kErrorSuccess) return ClearResult::kNotCleared;
  uint32_t cleared = *attributes & kKeptAttributes;
  if (cleared == 0) cleared = platform::kAttrNormal;
  // Attributes first: the times of a read-only file cannot be written.
  if (const uint32_t error = platform::SetFileAttributes(path, cleared)) throw platform::FileError(error, path);
  if (const uint32_t error = platform::SetFileTimes(path, times)) throw platform::FileError(error, path);
  return ClearResult::kCleared;
}

}  // namespace env
