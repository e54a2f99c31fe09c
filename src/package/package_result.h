#pragma once
// The answers of the package object's steps, and what its extraction did for
// each member.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace package {

// Open, ReadContents and Close (CPaperPackage), with the numbers they have
// always had: kFailed is 0.
enum class [[nodiscard]] PackageResult : int { kFailed = 0, kDone = 1 };

// What became of one member.
enum class MemberOutcome {
  kExtracted,
  kNoPlainName,      // its name is not a plain file name (or there is none)
  kEmpty,            // nothing is stored for it
  kOutsideDataArea,  // its bytes would lie outside the package's data area
  kNotExpanded,      // its bytes could not be read or expanded, or gave nothing
  kFileError,        // the package could not be read, or its file in the work folder not written
};

struct MemberExtraction {
  std::string name;
  MemberOutcome outcome = MemberOutcome::kNoPlainName;
  std::string path;  // the extracted file, when extracted
  std::string message;  // what the expansion's message box said, when it failed with one

  bool Extracted() const { return outcome == MemberOutcome::kExtracted; }
};

// One item: its main member first, then the attached members, then the extra
// member when it has one.
struct ItemExtraction {
  MemberExtraction main;
  std::vector<MemberExtraction> attached;
  std::optional<MemberExtraction> extra;
  // The list entry that now points at the extracted definition.
  std::optional<size_t> entry;

  // The main member and, if present, the extra member were extracted;
  // attached members do not count.
  bool Complete() const { return main.Extracted() && (!extra || extra->Extracted()); }
};

// ExtractMembers' answer: kDone when every item is complete, and each
// item's members.
struct [[nodiscard]] ExtractionResult {
  PackageResult result = PackageResult::kFailed;
  std::vector<ItemExtraction> items;

  // Which of entryCount list entries point at an extracted definition.
  std::vector<bool> ExtractedEntries(size_t entryCount) const {
    std::vector<bool> extracted(entryCount, false);
    for (const ItemExtraction& item : items)
      if (item.entry && *item.entry < entryCount) extracted[*item.entry] = true;
    return extracted;
  }
};

}  // namespace package
