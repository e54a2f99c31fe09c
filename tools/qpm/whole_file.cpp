#include "whole_file.h"

#include "console.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/system_error_text.h"

namespace qpm {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  try {
    platform::File file;
    file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite);
    const uint64_t length = file.Length();
    if (length > kLargestArchivableFile) {
      PrintError(platform::DisplayPath(path) + " is too large for an LHA archive (" + std::to_string(length) +
                 " bytes; the format holds at most " + std::to_string(kLargestArchivableFile) + ")");
      return false;
    }
    out.resize(static_cast<size_t>(length));
    if (!out.empty()) out.resize(file.Read(out.data(), out.size()));
    file.Close();
    return true;
  } catch (const platform::FileError& error) {
    PrintError("cannot read " + platform::DisplayPath(path) + ": " + platform::SystemErrorText(error.Code()));
    return false;
  }
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  try {
    platform::File file;
    file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
    if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
    file.Close();
    return true;
  } catch (const platform::FileError& error) {
    PrintError("cannot write " + platform::DisplayPath(path) + ": " + platform::SystemErrorText(error.Code()));
    return false;
  }
}

}  // namespace qpm
