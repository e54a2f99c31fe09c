#include "package/package_item.h"

#include "package/package_layout.h"

namespace package {

bool CPackageItem::Read(platform::BoundedReader& reader) {
  if (!mainMember.Read(reader)) return false;

  uint16_t storedCount = 0;
  if (!reader.U16(storedCount)) return false;
  attachedCount = static_cast<int16_t>(storedCount);
  // No space is reserved from the stored count: each entry is read, and
  // bounded, one at a time.
  for (int i = 0; i < attachedCount; ++i) {
    CPackageMember member;
    if (!member.Read(reader)) return false;
    attachedMembers.push_back(std::move(member));
  }

  uint32_t flag = 0;
  if (!reader.U32(flag)) return false;
  extraFlag = static_cast<int16_t>(flag & kExtraFlagMask);
  if (extraFlag != 0 && !extraMember.Read(reader)) return false;

  return reader.Text(targetFileName) && reader.Text(productNumber);
}

}  // namespace package
