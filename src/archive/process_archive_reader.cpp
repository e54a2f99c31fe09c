#include "archive/process_archive_reader.h"

#include <memory>

#include "archive/archive_file_extraction.h"
#include "archive/archive_reader.h"
#include "platform/process_slots.h"

namespace archive {
namespace {

struct ProcessReader : platform::ProcessObject {
  ArchiveReader reader;
};

ArchiveReader& TheReader() {
  std::unique_ptr<platform::ProcessObject>& slot = platform::CurrentProcessSlots().archiveReader;
  if (!slot) slot = std::make_unique<ProcessReader>();
  return static_cast<ProcessReader&>(*slot).reader;
}

}  // namespace

bool AllocArchiveBuffers() { return TheReader().AllocBuffers(); }

void FreeArchiveBuffers() { TheReader().FreeBuffers(); }

ArchiveError ExtractArchive(const std::string& outputFolder, const std::string& outputName,
                            const std::string& archivePath, const ExpansionProgress& progress) {
  return ExtractArchiveFile(TheReader(), outputFolder, outputName, archivePath, progress);
}

ArchiveError ExtractArchive(platform::File& archive, platform::File& output, const ExpansionProgress& progress) {
  return ExtractArchiveFile(TheReader(), archive, output, progress);
}

void SetMaxOriginalSize(uint64_t bytes) { TheReader().SetMaxOriginalSize(bytes); }

uint64_t GetMaxOriginalSize() { return TheReader().GetMaxOriginalSize(); }

}  // namespace archive
