#pragma once
// Builders for paper bodies, definition files and maker files: the bytes the
// host application's own tools produce. Tests, the demo and package authoring
// use them to make real files.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paperfiles/file_header.h"
#include "paperfiles/paper_body.h"

namespace paperfiles {

struct PaperBodyFields {
  std::string paperName;
  std::string makerName;
  int32_t makerId = 0;
  std::string categoryName;
  int32_t categoryId = 0;
  uint32_t revision = 0;
  uint32_t tally = 0;
  std::vector<AttachmentNames> attachments;
  std::string previewName;  // empty: no preview
  // Zero bytes appended after everything else (the host's own data).
  uint32_t paddingSize = 0;
};

// A body whose size field holds its length: the fixed part, then the texts,
// then the attachment table and its entries.
std::string BuildPaperBody(const PaperBodyFields& fields);

// A version stamp with these numbers and zero second numbers.
VersionStamp MakePaperVersion(uint16_t major, uint8_t minor);

// A definition file: header with the tag "qps" (today's date), the version,
// then the body.
std::string BuildDefinitionFile(std::string_view body, const VersionStamp& version);

struct MakerFileRecord {
  VersionStamp version{};
  uint32_t revision = 0;
  std::string body;
};

// A complete maker file holding these records in this order, as a save writes
// it (header with today's date, stamp 1.1/1.1, offset table, total size).
std::string BuildMakerFile(const std::vector<MakerFileRecord>& records);

}  // namespace paperfiles
