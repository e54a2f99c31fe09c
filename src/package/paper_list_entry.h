#pragma once
// What the main dialog sees of one paper of an opened package. The list of
// entries belongs to the dialog; the strings are the entry's own copies.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace package {

class CPaperListEntry {
 public:
  // The main member's name; after extraction, the full path of the extracted
  // definition file.
  std::string memberPath;
  std::string targetFileName;  // may be empty
  std::string productNumber;
  int32_t included = 1;  // the dialog lists, and the update applies, only nonzero entries
};

using PaperList = std::vector<std::unique_ptr<CPaperListEntry>>;

}  // namespace package
