#pragma once
// ExpandArchiveData: an LHA archive held in memory expanded to bytes in
// memory, through two work files in the temporary folder ("QMA", "QMB").
// A failure is answered with the Japanese message that tells the user why;
// the caller shows it (the package shows it through the application-name
// message box). No work file is left behind on any path. This is how the
// program expands every package member, and what the archive fuzz targets
// drive.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_error.h"
#include "archive/expansion_progress.h"

namespace archive {

// The message of an expansion that ran out of memory.
inline constexpr char kOutOfMemoryMessage[] = "メモリが不足しています。";

// What an expansion gives: the expanded bytes (empty for an archive that
// expands to nothing, which callers treat as a failure too), or, on a
// failure, the message for the user. The message is empty for the failures
// that show none: the reader's buffers cannot be had, or an expansion runs
// already (a call from the progress callback).
struct [[nodiscard]] ArchiveExpansion {
  std::optional<std::vector<uint8_t>> bytes;
  std::string failureMessage;
};

// progress is handed to the reader.
ArchiveExpansion ExpandArchiveData(const uint8_t* data, size_t size, const ExpansionProgress& progress = {});

// The message for an archive reader's result code, as ExpandArchiveData
// shows it: the archive path or the output path (or both, with the code as
// eight upper-case hexadecimal digits, for a code without a row of its own).
std::string ResultCodeMessage(ArchiveError result, const std::string& archivePath, const std::string& outputPath);

}  // namespace archive
