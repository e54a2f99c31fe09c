#include "paperfiles/definition_writer.h"

#include "paperfiles/maker_file_layout.h"
#include "paperfiles/maker_file_prologue.h"
#include "platform/byte_writer.h"
#include "platform/little_endian.h"

namespace paperfiles {

namespace {

void PutU32(std::string& bytes, size_t offset, uint32_t value) {
  platform::WriteU32LE(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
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
  platform::WriteU16LE(stamp.data() + kStampMajorOffset, major);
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
  platform::ByteWriter area;
  std::vector<uint32_t> offsets{0};
  for (const MakerFileRecord& record : records) {
    area.Raw(record.version.data(), record.version.size());
    area.U32(record.revision);
    area.U32(static_cast<uint32_t>(record.body.size()));
    area.Raw(record.body.data(), record.body.size());
    offsets.push_back(static_cast<uint32_t>(area.Position()));
  }
  platform::ByteWriter out;
  WriteMakerPrologue(out, static_cast<uint32_t>(MakerFilePrefixSize(records.size()) + area.Position()), offsets);
  out.Raw(area.Bytes().data(), area.Bytes().size());
  return std::string(out.Bytes().begin(), out.Bytes().end());
}

}  // namespace paperfiles
