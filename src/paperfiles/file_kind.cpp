#include "paperfiles/file_kind.h"

#include "paperfiles/file_header.h"
#include "paperfiles/maker_file_layout.h"
#include "paperfiles/paper_definition.h"
#include "paperfiles/paper_index.h"
#include "platform/little_endian.h"

namespace paperfiles {
namespace {

// The index's first two sections are where an index puts them: the makers
// list right after the offset fields, the categories list right after it.
// Both sizes must be there to be checked.
bool HasIndexSections(std::span<const uint8_t> b) {
  constexpr size_t kSizeField = 4;
  if (b.size() < kIndexMakersSection + 2 * kSizeField) return false;
  const uint32_t makersSize = platform::ReadU32LE(&b[kIndexMakersSection]);
  return platform::ReadU32LE(&b[kIndexMakersOffsetField]) == kIndexMakersSection &&
         platform::ReadU32LE(&b[kIndexCategoriesOffsetField]) == uint64_t{kIndexMakersSection} + kSizeField + makersSize;
}

}  // namespace

FileKind DetectFileKind(std::span<const uint8_t> leading) {
  if (leading.size() < kFileHeaderSize + kVersionStampSize) return FileKind::kTooShort;
  const uint8_t* header = leading.data();
  if (HeaderHasTag(header, kMakerFileTag)) return HasIndexSections(leading) ? FileKind::kIndex : FileKind::kMakerFile;
  if (HeaderHasTag(header, kPackageTag)) return FileKind::kPackage;
  if (HeaderHasTag(header, kDefinitionTag)) return FileKind::kDefinition;
  return FileKind::kUnknown;
}

}  // namespace paperfiles
