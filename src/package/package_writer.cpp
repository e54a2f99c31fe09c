#include "package/package_writer.h"

#include <cstring>

#include "package/package_layout.h"
#include "paperfiles/file_header.h"
#include "text/byte_io.h"

namespace package {
namespace {

class RecordWriter {
 public:
  explicit RecordWriter(std::vector<uint8_t>& out) : out_(out) {}

  void U16(uint16_t value) {
    uint8_t bytes[2];
    text::WriteU16LE(bytes, value);
    out_.insert(out_.end(), bytes, bytes + sizeof bytes);
  }
  void U32(uint32_t value) {
    uint8_t bytes[4];
    text::WriteU32LE(bytes, value);
    out_.insert(out_.end(), bytes, bytes + sizeof bytes);
  }
  // Length (the NUL included), the text, its NUL.
  void Text(const std::string& value) {
    U32(static_cast<uint32_t>(value.size() + 1));
    out_.insert(out_.end(), value.begin(), value.end());
    out_.push_back(0);
  }

 private:
  std::vector<uint8_t>& out_;
};

// Writes one member entry and queues its stored bytes for the data area.
void WriteMember(RecordWriter& writer, const PackageMemberSpec& member, std::vector<uint8_t>& dataArea) {
  writer.Text(member.name);
  writer.U32(static_cast<uint32_t>(member.stored.size()));
  writer.U32(static_cast<uint32_t>(dataArea.size()));
  dataArea.insert(dataArea.end(), member.stored.begin(), member.stored.end());
}

}  // namespace

std::vector<uint8_t> BuildPackage(const std::vector<PackageItemSpec>& items) {
  std::vector<uint8_t> records;
  std::vector<uint8_t> dataArea;
  RecordWriter writer(records);
  for (const PackageItemSpec& item : items) {
    WriteMember(writer, item.mainMember, dataArea);
    writer.U16(static_cast<uint16_t>(item.attachedMembers.size()));
    for (const PackageMemberSpec& member : item.attachedMembers) WriteMember(writer, member, dataArea);
    writer.U32(item.extraMember ? 1 : 0);
    if (item.extraMember) WriteMember(writer, *item.extraMember, dataArea);
    writer.Text(item.targetFileName);
    writer.Text(item.productNumber);
  }

  const uint32_t dataAreaOffset = static_cast<uint32_t>(kItemRecordsOffset + records.size());
  std::vector<uint8_t> package(kItemRecordsOffset, 0);
  paperfiles::FileHeader header;
  paperfiles::MakeFileHeader(header, 1, 1, kPackageTag);
  text::WriteU32LE(header.data() + paperfiles::kHeaderSizeFieldOffset, dataAreaOffset);
  std::memcpy(package.data() + kHeaderOffset, header.data(), header.size());
  text::WriteU32LE(package.data() + kDataAreaOffsetField, dataAreaOffset);
  paperfiles::VersionStamp stamp;
  paperfiles::MakeVersionStamp(stamp);
  std::memcpy(package.data() + kStampOffset, stamp.data(), stamp.size());
  text::WriteI32LE(package.data() + kItemCountOffset, static_cast<int32_t>(items.size()));

  package.insert(package.end(), records.begin(), records.end());
  package.insert(package.end(), dataArea.begin(), dataArea.end());
  return package;
}

}  // namespace package
