#include "package/package_member.h"

#include "package/package_record_reader.h"

namespace package {

bool CPackageMember::Read(PackageRecordReader& reader) {
  uint32_t nameLength = 0;
  return reader.ReadU32(nameLength) && reader.ReadText(nameLength, name) && reader.ReadU32(storedSize) &&
         reader.ReadU32(dataOffset);
}

}  // namespace package
