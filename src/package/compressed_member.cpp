#include "package/compressed_member.h"

namespace package {

PackageMemberSpec CompressMember(const std::string& name, const std::vector<uint8_t>& fileBytes,
                                 archive::LhaMethod method) {
  archive::LhaEntrySpec entry;
  entry.name = name;
  entry.method = method;
  return PackageMemberSpec{name, archive::EncodeLhaArchive(fileBytes, entry)};
}

}  // namespace package
