#pragma once
// Why a package member was not extracted, in words and as a short reason for
// scripts.
#include <string>

#include "package/package_result.h"

namespace qpm {

struct ExtractionFailure {
  std::string member;
  std::string reason;   // cut, damaged, empty, bad_name, file_error, work_folder
  std::string message;  // code page 932
};

// For a member that was not extracted.
ExtractionFailure FailureOf(const package::MemberExtraction& member);

}  // namespace qpm
