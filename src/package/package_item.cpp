#include "package/package_item.h"

#include "package/package_layout.h"
#include "package/package_record_reader.h"

namespace package {

bool CPackageItem::Read(PackageRecordReader& reader) {
  if (!mainMember.Read(reader)) return false;

  uint16_t storedCount = 0;
  if (!reader.ReadU16(storedCount)) return false;
  attachedCount = static_cast<int16_t>(storedCount);
  // No space is reserved from the stored count: each entry is read, and
  // bounded, one at a time.
  for (int i = 0; i < attachedCount; ++i) {
    CPackageMember member;
    if (!member.Read(reader)) return false;
    attachedMembers.push_back(std::move(member));
  }

  uint32_t flag = 0;
  if (!reader.ReadU32(flag)) return false;
  extraFlag = static_cast<int16_t>(flag & kExtraFlagMask);
  if (extraFlag != 0 && !extraMember.Read(reader)) return false;

  uint32_t length = 0;
  if (!reader.ReadU32(length) || !reader.ReadText(length, targetFileName)) return false;
  return reader.ReadU32(length) && reader.ReadText(length, productNumber);
}

}  // namespace package
