#include "input_checks.h"

#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/system_error_text.h"
#include "platform/win_constants.h"

namespace qpm {

CommandError ReadError(const std::string& path, uint32_t systemError) {
  const bool held = systemError == platform::kErrorSharingViolation || systemError == platform::kErrorLockViolation;
  return {held ? "held" : "unreadable",
          "cannot read " + platform::DisplayPath(path) + ": " + platform::SystemErrorText(systemError)};
}

std::optional<CommandError> CheckInputFile(const std::string& path) {
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  if (!attributes) return CommandError{"missing", "no such file: " + platform::DisplayPath(path)};
  if (*attributes & platform::kAttrDirectory)
    return CommandError{"not_a_file", platform::DisplayPath(path) + " is a folder, not a file"};
  platform::File file;
  if (const platform::Status opened = file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
      !opened)
    return ReadError(path, opened.Code());
  const platform::Expected<uint64_t> length = file.Length();
  if (!length) return ReadError(path, length.Code());
  if (const platform::Status closed = file.Close(); !closed) return ReadError(path, closed.Code());
  if (*length == 0) return CommandError{"empty", platform::DisplayPath(path) + " is empty"};
  return std::nullopt;
}

std::optional<CommandError> CheckFolder(const std::string& path) {
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  if (!attributes) return CommandError{"missing", "no such folder: " + platform::DisplayPath(path)};
  if (!(*attributes & platform::kAttrDirectory))
    return CommandError{"not_a_folder", platform::DisplayPath(path) + " is a file, not a folder"};
  return std::nullopt;
}

}  // namespace qpm
