#pragma once
// Shared by the package suites: a scratch folder that also serves as the
// temporary folder, recorded message boxes, cleared fault injection, and
// small builders of item specs.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/package_writer.h"
#include "package/paper_package.h"
#include "platform/fault_injector.h"
#include "platform/filesystem.h"
#include "support/scoped_temp_path.h"
#include "support/scripted_message_boxes.h"
#include "support/test_folder.h"
#include "platform/little_endian.h"

namespace packagetest {

using testsupport::Bytes;

inline package::PackageMemberSpec Member(const std::string& name, const Bytes& stored) { return {name, stored}; }

inline package::PackageItemSpec Item(const std::string& mainName, const std::string& productNumber,
                                     const std::string& target = "") {
  package::PackageItemSpec item;
  item.mainMember = Member(mainName, Bytes{'m', 'a', 'i', 'n'});
  item.productNumber = productNumber;
  item.targetFileName = target;
  return item;
}

inline void PatchU32(Bytes& bytes, size_t offset, uint32_t value) {
  ASSERT_LE(offset + 4, bytes.size());
  platform::WriteU32LE(bytes.data() + offset, value);
}

inline void PatchU16(Bytes& bytes, size_t offset, uint16_t value) {
  ASSERT_LE(offset + 2, bytes.size());
  platform::WriteU16LE(bytes.data() + offset, value);
}

// The data-area offset as the builder stored it (file offset 128).
inline uint32_t DataAreaOffset(const Bytes& package) { return platform::ReadU32LE(package.data() + 128); }

class PackageTest : public testing::Test {
 protected:
  std::string WritePackage(const Bytes& bytes, const std::string& name = "paper.qpm") {
    const std::string path = folder_ / name;
    testsupport::WriteFileBytes(path, bytes);
    return path;
  }

  // Writes the bytes, opens them in mode 2 and reads them into entries_.
  package::PackageResult OpenAndRead(const Bytes& bytes) {
    package_.reset();  // lets go of the file before it is rewritten
    package_ = std::make_unique<package::CPaperPackage>(WritePackage(bytes));
    if (package_->Open(package::CPaperPackage::kModeRead) != package::PackageResult::kDone) return package::PackageResult::kFailed;
    return package_->ReadContents(entries_);
  }

  testsupport::TestFolder folder_;
  testsupport::ScopedTempPath tempPath_{folder_.Path()};
  testsupport::ScriptedMessageBoxes boxes_;
  platform::ScopedFaultReset faults_;
  std::unique_ptr<package::CPaperPackage> package_;
  package::PaperList entries_;
};

}  // namespace packagetest
