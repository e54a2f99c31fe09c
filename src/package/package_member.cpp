#include "package/package_member.h"

namespace package {

bool CPackageMember::Read(platform::BoundedReader& reader) {
  return reader.Text(name) && reader.U32(storedSize) && reader.U32(dataOffset);
}

}  // namespace package
