#pragma once
// ExpandArchiveData: an LHA archive held in memory expanded to bytes in
// memory, through two work files in the temporary folder ("QMA", "QMB"),
// with the Japanese failure messages shown through the application-name
// message box. No work file is left behind on any path. This is how the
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

// nullopt on every failure (after its message); an archive that expands to
// nothing gives an empty vector, which callers treat as a failure too.
// progress is handed to the reader.
std::optional<std::vector<uint8_t>> ExpandArchiveData(const uint8_t* data, size_t size,
                                                      const ExpansionProgress& progress = {});

// The message for an archive reader's result code, as ExpandArchiveData
// shows it: the archive path or the output path (or both, with the code as
// eight upper-case hexadecimal digits, for a code without a row of its own).
std::string ResultCodeMessage(ArchiveError result, const std::string& archivePath, const std::string& outputPath);

}  // namespace archive
