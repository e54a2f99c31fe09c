// Package reading, in memory: arbitrary bytes read as a package's prologue
// and item records. Every answer must be a verdict, never a crash, a huge
// allocation or a read past a buffer; every item read has its display entry,
// and a package read whole has its data area inside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "package/package_contents.h"
#include "platform/byte_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::SpanByteSource source(std::span<const uint8_t>(data, size));
  package::PackageContents contents;
  package::PaperList list;
  const package::PackageRead read = package::ReadPackageContents(source, contents, list);

  if (list.size() != contents.items.size()) __builtin_trap();
  for (size_t i = 0; i < list.size(); ++i) {
    const package::CPackageItem& item = *contents.items[i];
    if (list[i]->memberPath != item.mainMember.name || list[i]->targetFileName != item.targetFileName ||
        list[i]->productNumber != item.productNumber) {
      __builtin_trap();
    }
  }
  if (read == package::PackageRead::kNewerVersion && !contents.items.empty()) __builtin_trap();
  // A negative stored count reads as no item at all.
  const size_t itemsStored = contents.itemCount > 0 ? static_cast<size_t>(contents.itemCount) : 0;
  if (read == package::PackageRead::kRead && (contents.dataStart > size || contents.items.size() != itemsStored)) {
    __builtin_trap();
  }
  return 0;
}
