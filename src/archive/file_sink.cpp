#include "archive/file_sink.h"

#include <optional>

#include "platform/filesystem.h"
#include "platform/win_constants.h"

namespace archive {
namespace {

// The UTC time that a local system time names.
bool ToUtcFileTime(const platform::SystemTime& time, platform::FileTime& utc) {
  platform::FileTime local = 0;
  return platform::SystemTimeToFileTime(time, local) && platform::LocalFileTimeToFileTime(local, utc);
}

bool WriteTo(platform::File& file, const uint8_t* data, size_t count) {
  try {
    file.Write(data, count);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

}  // namespace

bool FileSink::BeginEntry() {
  try {
    file_.Open(path_, platform::OpenMode::kCreate, platform::ShareMode::kExclusive);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

bool FileSink::Write(const uint8_t* data, size_t count) { return WriteTo(file_, data, count); }

bool FileSink::EndEntry() {
  if (!file_.IsOpen()) return true;
  try {
    file_.Close();
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

bool FileSink::StampEntry() {
  platform::FileTime utc = 0;
  if (!ToUtcFileTime(archiveTime_, utc)) return false;
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path_);
  if (!attributes || (*attributes & platform::kAttrDirectory)) return false;
  return platform::SetFileTimes(path_, {utc, utc, utc}) == platform::kErrorSuccess;
}

bool HeldFileSink::BeginEntry() {
  try {
    // A file that is empty already is not cut: cutting costs the file system
    // a change even when nothing goes.
    if (target_.Length() != 0) target_.SetLength(0);
    target_.Seek(0);
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

bool HeldFileSink::Write(const uint8_t* data, size_t count) { return WriteTo(target_, data, count); }

bool HeldFileSink::StampEntry() {
  platform::FileTime utc = 0;
  if (!ToUtcFileTime(archiveTime_, utc)) return false;
  try {
    target_.SetTimes({utc, utc, utc});
  } catch (const platform::FileError&) {
    return false;
  }
  return true;
}

}  // namespace archive
