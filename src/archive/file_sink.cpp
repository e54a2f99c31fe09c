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

}  // namespace

bool FileSink::BeginEntry() {
  return static_cast<bool>(file_.Open(path_, platform::OpenMode::kCreate, platform::ShareMode::kExclusive));
}

bool FileSink::Write(const uint8_t* data, size_t count) { return static_cast<bool>(file_.Write(data, count)); }

bool FileSink::EndEntry() {
  if (!file_.IsOpen()) return true;
  return static_cast<bool>(file_.Close());
}

bool FileSink::StampEntry() {
  platform::FileTime utc = 0;
  if (!ToUtcFileTime(archiveTime_, utc)) return false;
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path_);
  if (!attributes || (*attributes & platform::kAttrDirectory)) return false;
  return static_cast<bool>(platform::SetFileTimes(path_, {utc, utc, utc}));
}

bool HeldFileSink::BeginEntry() {
  const platform::Expected<uint64_t> length = target_.Length();
  if (!length) return false;
  // A file that is empty already is not cut: cutting costs the file system
  // a change even when nothing goes.
  if (*length != 0 && !target_.SetLength(0)) return false;
  return static_cast<bool>(target_.Seek(0));
}

bool HeldFileSink::Write(const uint8_t* data, size_t count) { return static_cast<bool>(target_.Write(data, count)); }

bool HeldFileSink::StampEntry() {
  platform::FileTime utc = 0;
  if (!ToUtcFileTime(archiveTime_, utc)) return false;
  return static_cast<bool>(target_.SetTimes({utc, utc, utc}));
}

}  // namespace archive
