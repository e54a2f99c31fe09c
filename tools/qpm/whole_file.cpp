#include "whole_file.h"

#include "console.h"
#include "platform/file.h"
#include "platform/filesystem.h"
#include "platform/system_error_text.h"

namespace qpm {

namespace {

bool Failed(const std::string& what, const std::string& path, const platform::Status& status) {
  PrintError(what + " " + platform::DisplayPath(path) + ": " + platform::SystemErrorText(status.Code()));
  return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
  platform::File file;
  if (platform::Status opened = file.Open(path, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite); !opened)
    return Failed("cannot read", path, opened);
  const platform::Expected<uint64_t> length = file.Length();
  if (!length) return Failed("cannot read", path, length);
  if (*length > kLargestArchivableFile) {
    PrintError(platform::DisplayPath(path) + " is too large for an LHA archive (" + std::to_string(*length) +
               " bytes; the format holds at most " + std::to_string(kLargestArchivableFile) + ")");
    return false;
  }
  out.resize(static_cast<size_t>(*length));
  if (!out.empty()) {
    const platform::Expected<size_t> read = file.Read(out.data(), out.size());
    if (!read) return Failed("cannot read", path, read);
    out.resize(*read);
  }
  if (platform::Status closed = file.Close(); !closed) return Failed("cannot read", path, closed);
  return true;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  platform::File file;
  platform::Status status = file.Open(path, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  if (status && !bytes.empty()) status = file.Write(bytes.data(), bytes.size());
  if (status) status = file.Close();
  if (!status) return Failed("cannot write", path, status);
  return true;
}

}  // namespace qpm
