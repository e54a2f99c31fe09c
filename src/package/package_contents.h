#pragma once
// Reading a package's prologue and item records (layout in
// package_layout.h) from its bytes: the package object reads its file
// through it, and bytes in memory read the same way.
#include <cstdint>
#include <memory>
#include <vector>

#include "package/package_item.h"
#include "package/paper_list_entry.h"
#include "platform/byte_source.h"

namespace package {

struct PackageContents {
  int32_t itemCount = 0;  // as stored
  std::vector<std::unique_ptr<CPackageItem>> items;
  uint64_t dataStart = 0;  // the data area's first byte: right after the records
};

enum class PackageRead {
  kRead,
  kRefused,       // a short or foreign file, one that ends inside a record, or one that cannot be read
  kNewerVersion,  // newer than 1.1: nothing is read past the prologue
};

// Checks the prologue, then appends an item to contents.items and a display
// entry to list for each item record. Items and entries read before a
// failure stay.
PackageRead ReadPackageContents(platform::ByteSource& source, PackageContents& contents, PaperList& list);

}  // namespace package
