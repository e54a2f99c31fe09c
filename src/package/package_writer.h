#pragma once
// Builds the bytes of a download package: the exact inverse of the reader.
// Members arrive already compressed (one LHA archive each, see
// compressed_member.h); their stored bytes are laid out in the data area in
// item order (main, attached, extra), each member's data offset counted from
// the start of that area.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace package {

struct PackageMemberSpec {
  std::string name;             // stored with a terminating NUL
  std::vector<uint8_t> stored;  // the member's compressed bytes, as stored
};

struct PackageItemSpec {
  PackageMemberSpec mainMember;
  std::vector<PackageMemberSpec> attachedMembers;
  std::optional<PackageMemberSpec> extraMember;  // present: extra flag 1
  std::string targetFileName;                     // empty: the update picks the maker file
  std::string productNumber;
};

// A complete package: header with tag "qpm" and today's UTC date, the
// data-area offset (in the header's size field and at offset 128), the stamp
// 1.1, the item records and the data area.
std::vector<uint8_t> BuildPackage(const std::vector<PackageItemSpec>& items);

}  // namespace package
