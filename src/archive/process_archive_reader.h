#pragma once
// The process's one archive reader, as the program reaches it: one buffer
// set per process, as the program has always had, so that one expansion
// runs at a time. The reader lives in the process slots
// (platform/process_slots.h), made on first use, so that ResetProcessSlots
// lets its buffers and its settings go with every other process-wide
// setting.
#include <cstdint>
#include <string>

#include "archive/archive_error.h"
#include "archive/expansion_progress.h"
#include "platform/file.h"

namespace archive {

// False when the buffers cannot be had, or when they are already held (an
// extraction is running).
bool AllocArchiveBuffers();
void FreeArchiveBuffers();
// The file forms of archive_file_extraction.h; kArchiveOutOfMemory without
// the buffers.
ArchiveError ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                            const std::string& archivePath, const ExpansionProgress& progress = {});
ArchiveError ExtractArchive(platform::File& archive, platform::File& output, const ExpansionProgress& progress = {});
// The expansion budget of the process's reader (kDefaultMaxOriginalSize
// until set, and again after a reset).
void SetMaxOriginalSize(uint64_t bytes);
uint64_t GetMaxOriginalSize();

}  // namespace archive
