#include "paperfiles/definition_writer.h"

#include "paperfiles/maker_file_layout.h"
#include "text/byte_io.h"

namespace paperfiles {

namespace {

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  text::WriteU32LE(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

void AppendU32(std::string& bytes, uint32_t value) {
  uint8_t field[4];
  text::WriteU32LE(field, value);
  bytes.append(reinterpret_cast<const char*>(field), 4);
}

// Appends a zero-terminated text and answers its offset.
uint32_t AppendText(std::string& bytes, std::string_view value) {
  const auto offset = static_cast<uint32_t>(bytes.size());
  bytes.append(value);
  bytes.push_back('\0');
  return offset;
}

}  // namespace

std::string BuildPaperBody(const PaperBodyFields& fields) {
  std::string body(kBodyFixedPartSize, '\0');
  PutU32(body, kBodyPaperNameOffset, AppendText(body, fields.paperName));
  PutU32(body, kBodyMakerIdOffset, static_cast<uint32_t>(fields.makerId));
  PutU32(body, kBodyMakerNameOffset, AppendText(body, fields.makerName));
  PutU32(body, kBodyCategoryIdOffset, static_cast<uint32_t>(fields.categoryId));
  PutU32(body, kBodyCategoryNameOffset, AppendText(body, fields.categoryName));
  PutU32(body, kBodyPreviewNameOffset, AppendText(body, fields.previewName));
  PutU32(body, kBodyRevisionOffset, fields.revision);
  PutU32(body, kBodyTallyOffset, fields.tally);

  PutU32(body, kBodyAttachmentCountOffset, static_cast<uint32_t>(fields.attachments.size()));
  const auto table = static_cast<uint32_t>(body.size());
  PutU32(body, kBodyAttachmentTableOffset, table);
  body.append(4 * fields.attachments.size(), '\0');
  for (size_t k = 0; k < fields.attachments.size(); ++k) {
    const auto entry = static_cast<uint32_t>(body.size());
    PutU32(body, table + 4 * k, entry - table);
    body.append(kAttachmentEntrySize, '\0');
    PutU32(body, entry + kAttachmentFirstNameOffset, AppendText(body, fields.attachments[k].first) - entry);
    PutU32(body, entry + kAttachmentSecondNameOffset, AppendText(body, fields.attachments[k].second) - entry);
  }
  body.append(fields.paddingSize, '\0');
  PutU32(body, kBodySizeOffset, static_cast<uint32_t>(body.size()));
  return body;
}

VersionStamp MakePaperVersion(uint16_t major, uint8_t minor) {
  VersionStamp stamp{};
  text::WriteU16LE(stamp.data() + kStampMajorOffset, major);
  stamp[kStampMinorOffset] = minor;
  return stamp;
}

std::string BuildDefinitionFile(std::string_view body, const VersionStamp& version) {
  FileHeader header;
  MakeFileHeader(header, 1, 1, "qps");
  std::string bytes(header.begin(), header.end());
  bytes.append(version.begin(), version.end());
  bytes.append(body);
  return bytes;
}

std::string BuildMakerFile(const std::vector<MakerFileRecord>& records) {
  const size_t count = records.size();
  std::string bytes(MakerFilePrefixSize(count), '\0');
  std::vector<uint32_t> offsets{0};
  for (const MakerFileRecord& record : records) {
    bytes.append(record.version.begin(), record.version.end());
    AppendU32(bytes, record.revision);
    AppendU32(bytes, static_cast<uint32_t>(record.body.size()));
    bytes.append(record.body);
    offsets.push_back(static_cast<uint32_t>(bytes.size() - MakerFilePrefixSize(count)));
  }
  FileHeader header;
  MakeFileHeader(header, 1, 1, kMakerFileTag);
  text::WriteU32LE(header.data() + kHeaderSizeFieldOffset, static_cast<uint32_t>(bytes.size()));
  VersionStamp stamp;
  MakeVersionStamp(stamp);
  bytes.replace(0, kFileHeaderSize, reinterpret_cast<const char*>(header.data()), kFileHeaderSize);
  PutU32(bytes, kMakerTotalSizeOffset, static_cast<uint32_t>(bytes.size()));
  bytes.replace(kMakerStampOffset, kVersionStampSize, reinterpret_cast<const char*>(stamp.data()), kVersionStampSize);
  PutU32(bytes, kMakerCountOffset, static_cast<uint32_t>(count));
  for (size_t k = 0; k < offsets.size(); ++k) PutU32(bytes, kMakerOffsetTableOffset + 4 * k, offsets[k]);
  return bytes;
}

}  // namespace paperfiles
