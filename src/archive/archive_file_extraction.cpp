#include "archive/archive_file_extraction.h"

#include <optional>

#include "archive/file_sink.h"
#include "platform/byte_source.h"
#include "platform/error_mode.h"
#include "platform/file_time.h"
#include "platform/filesystem.h"
#include "platform/win_constants.h"
#include "text/sjis.h"

namespace archive {
namespace {

// The name and extension of a path: whatever follows its last backslash
// (double-byte aware), slash or drive colon.
std::string NameAndExtension(const std::string& path) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (text::IsLeadByte(c) && i + 1 < path.size()) {
      ++i;
    } else if (c == '\\' || c == '/' || c == ':') {
      start = i + 1;
    }
  }
  return path.substr(start);
}

// The archive's last-write time as the local system time LHA headers keep.
bool ToLocalSystemTime(platform::FileTime utc, platform::SystemTime& out) {
  platform::FileTime local = 0;
  return platform::FileTimeToLocalFileTime(utc, local) && platform::FileTimeToSystemTime(local, out);
}

bool ReadArchiveTime(const std::string& path, platform::SystemTime& out) {
  const std::optional<uint32_t> attributes = platform::GetFileAttributes(path);
  if (!attributes || (*attributes & platform::kAttrDirectory)) return false;
  const platform::Expected<platform::FileTimes> times = platform::GetFileTimes(path);
  return times && ToLocalSystemTime(times->lastWrite, out);
}

bool ReadHeldArchiveTime(platform::File& archive, platform::SystemTime& out) {
  const platform::Expected<platform::FileTimes> times = archive.Times();
  return times && ToLocalSystemTime(times->lastWrite, out);
}

}  // namespace

ArchiveError ExtractArchiveFile(ArchiveReader& reader, const std::string& outputFolder, const std::string& outputName,
                                const std::string& archivePath, const ExpansionProgress& progress) {
  if (!reader.Ready()) return ArchiveError::kArchiveOutOfMemory;
  const platform::CriticalErrorsFailGuard errorMode;
  const std::string folder = text::EndsWithBackslash(outputFolder) ? outputFolder : outputFolder + "\\";
  platform::SystemTime archiveTime;
  if (!ReadArchiveTime(archivePath, archiveTime)) return ArchiveError::kArchiveNoTimeStamp;
  platform::File archive;
  if (!archive.Open(archivePath, platform::OpenMode::kRead, platform::ShareMode::kDenyWrite))
    return ArchiveError::kArchiveCannotAccess;
  platform::FileByteSource source(archive);
  FileSink output(folder + NameAndExtension(outputName), archiveTime);
  return reader.Extract(source, output, progress);
}

ArchiveError ExtractArchiveFile(ArchiveReader& reader, platform::File& archive, platform::File& output,
                                const ExpansionProgress& progress) {
  if (!reader.Ready()) return ArchiveError::kArchiveOutOfMemory;
  const platform::CriticalErrorsFailGuard errorMode;
  platform::SystemTime archiveTime;
  if (!ReadHeldArchiveTime(archive, archiveTime)) return ArchiveError::kArchiveNoTimeStamp;
  if (!archive.Seek(0)) return ArchiveError::kArchiveCannotAccess;
  platform::FileByteSource source(archive);
  HeldFileSink sink(output, archiveTime);
  return reader.Extract(source, sink, progress);
}

}  // namespace archive
