#pragma once
// The archive reader over files, as the program and qpm use it: the archive's
// last-write time is read first (kArchiveNoTimeStamp when it cannot be), the
// archive is read from its first byte, and the output file is given that time
// after each entry that expanded whole. A removable or network drive that
// fails comes back as a result code, not as a system box in the middle of
// the extraction.
#include <string>

#include "archive/archive_error.h"
#include "archive/archive_reader.h"
#include "archive/expansion_progress.h"
#include "platform/file.h"

namespace archive {

// Expands the archive at archivePath into outputFolder + the name and
// extension of outputName (its own folder part is dropped); each entry
// re-creates the file, so it ends up holding the last one.
ArchiveError ExtractArchiveFile(ArchiveReader& reader, const std::string& outputFolder, const std::string& outputName,
                                const std::string& archivePath, const ExpansionProgress& progress = {});

// The same through files the caller holds open: the archive's time is taken
// from its handle; the output is cut to nothing and written from its start
// for each entry, then given that time. Both stay open.
ArchiveError ExtractArchiveFile(ArchiveReader& reader, platform::File& archive, platform::File& output,
                                const ExpansionProgress& progress = {});

}  // namespace archive
