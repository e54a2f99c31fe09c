#include "package/package_writer.h"

#include <cstring>

#include "package/package_layout.h"
#include "paperfiles/file_header.h"
#include "platform/byte_writer.h"
#include "platform/little_endian.h"

namespace package {
namespace {

// Writes one member entry and queues its stored bytes for the data area.
void WriteMember(platform::ByteWriter& writer, const PackageMemberSpec& member, std::vector<uint8_t>& dataArea) {
  writer.Text(member.name);
  writer.U32(static_cast<uint32_t>(member.stored.size()));
  writer.U32(static_cast<uint32_t>(dataArea.size()));
  dataArea.insert(dataArea.end(), member.stored.begin(), member.stored.end());
}

}  // namespace

std::vector<uint8_t> BuildPackage(const std::vector<PackageItemSpec>& items) {
  std::vector<uint8_t> dataArea;
  platform::ByteWriter writer;
  for (const PackageItemSpec& item : items) {
    WriteMember(writer, item.mainMember, dataArea);
    writer.U16(static_cast<uint16_t>(item.attachedMembers.size()));
    for (const PackageMemberSpec& member : item.attachedMembers) WriteMember(writer, member, dataArea);
    writer.U32(item.extraMember ? 1 : 0);
    if (item.extraMember) WriteMember(writer, *item.extraMember, dataArea);
    writer.Text(item.targetFileName);
    writer.Text(item.productNumber);
  }

  const std::vector<uint8_t>& records = writer.Bytes();
  const auto dataAreaOffset = static_cast<uint32_t>(kItemRecordsOffset + records.size());
  std::vector<uint8_t> package(kItemRecordsOffset, 0);
  paperfiles::FileHeader header;
  paperfiles::MakeFileHeader(header, 1, 1, kPackageTag);
  platform::WriteU32LE(header.data() + paperfiles::kHeaderSizeFieldOffset, dataAreaOffset);
  std::memcpy(package.data() + kHeaderOffset, header.data(), header.size());
  platform::WriteU32LE(package.data() + kDataAreaOffsetField, dataAreaOffset);
  paperfiles::VersionStamp stamp;
  paperfiles::MakeVersionStamp(stamp);
  std::memcpy(package.data() + kStampOffset, stamp.data(), stamp.size());
  platform::WriteI32LE(package.data() + kItemCountOffset, static_cast<int32_t>(items.size()));

  package.insert(package.end(), records.begin(), records.end());
  package.insert(package.end(), dataArea.begin(), dataArea.end());
  return package;
}

}  // namespace package
