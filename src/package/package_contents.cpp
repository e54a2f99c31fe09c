#include "package/package_contents.h"

#include <array>

#include "package/package_layout.h"
#include "paperfiles/file_header.h"
#include "platform/bounded_reader.h"

namespace package {
namespace {

bool IsNewerThanSupported(const paperfiles::StampFields& stamp) {
  return stamp.major > kNewestMajorVersion ||
         (stamp.major == kNewestMajorVersion && stamp.minor > kNewestMinorVersion);
}

}  // namespace

PackageRead ReadPackageContents(platform::ByteSource& source, PackageContents& contents, PaperList& list) {
  const platform::Expected<uint64_t> length = source.Length();
  if (!length || *length <= kMinimumRefusedLength) return PackageRead::kRefused;

  // Header, the skipped data-area offset and the stamp, read as one block.
  // A file just over the minimum length holds the tag and the stamp's
  // version bytes but not all of the stamp: the missing bytes read as zero
  // (they are never looked at), and the item count is then found missing.
  std::array<uint8_t, kItemCountOffset> prologue{};
  const platform::Expected<size_t> read = source.ReadAt(0, prologue.data(), prologue.size());
  if (!read || *read <= kMinimumRefusedLength) return PackageRead::kRefused;
  if (!paperfiles::HeaderHasTag(prologue.data() + kHeaderOffset, kPackageTag)) return PackageRead::kRefused;
  if (IsNewerThanSupported(paperfiles::ReadStamp(prologue.data() + kStampOffset))) return PackageRead::kNewerVersion;

  // Item records are a few dozen bytes each and read once, front to back: a
  // small window serves them as well as a large one.
  platform::BoundedReader reader(source, kItemCountOffset, 64);
  uint32_t count = 0;
  if (!reader.U32(count)) return PackageRead::kRefused;
  contents.itemCount = static_cast<int32_t>(count);

  // Every item takes at least a couple of dozen bytes, so a huge count runs
  // out of file long before it runs out of memory.
  for (int32_t i = 0; i < contents.itemCount; ++i) {
    auto item = std::make_unique<CPackageItem>();
    auto entry = std::make_unique<CPaperListEntry>();
    if (!item->Read(reader)) return PackageRead::kRefused;
    entry->memberPath = item->mainMember.name;
    entry->targetFileName = item->targetFileName;
    entry->productNumber = item->productNumber;
    contents.items.push_back(std::move(item));
    list.push_back(std::move(entry));
  }
  contents.dataStart = reader.Position();
  return PackageRead::kRead;
}

}  // namespace package
