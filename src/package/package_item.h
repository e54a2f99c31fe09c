#pragma once
// One paper of a package: its definition file (the main member), the files
// that come with it, an optional extra member, the maker file it is to be
// merged into and its product number.
#include <cstdint>
#include <string>
#include <vector>

#include "archive/expansion_progress.h"
#include "package/package_member.h"
#include "platform/bounded_reader.h"
#include "platform/file.h"

namespace package {

class CPackageItem {
 public:
  CPackageMember mainMember;
  int16_t attachedCount = 0;  // as stored; a negative count means none
  std::vector<CPackageMember> attachedMembers;
  int16_t extraFlag = 0;  // nonzero: the extra member is present
  CPackageMember extraMember;
  std::string targetFileName;  // empty: the update picks the maker file
  std::string productNumber;

  // Reads one item record at the reader's position. False when the package
  // ends inside the record.
  bool Read(platform::BoundedReader& reader);

  // Extracts every member into the work folder, telling progress as each
  // one expands.
  ItemExtraction Extract(platform::File& package, const std::string& workFolder,
                         const archive::ExpansionProgress& progress = {}) const;
};

}  // namespace package
