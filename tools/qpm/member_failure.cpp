#include "member_failure.h"

namespace qpm {

ExtractionFailure FailureOf(const package::MemberExtraction& member) {
  switch (member.outcome) {
    case package::MemberOutcome::kNoPlainName:
      return {member.name, "bad_name", "its name is not a plain file name"};
    case package::MemberOutcome::kEmpty:
      return {member.name, "empty", "the package stores nothing for it"};
    case package::MemberOutcome::kOutsideDataArea:
      return {member.name, "cut", "its bytes run past the end of the package: the package is cut short"};
    case package::MemberOutcome::kNotExpanded:
      return {member.name, "damaged",
              "its archive is damaged" + (member.message.empty() ? std::string() : " (" + member.message + ")")};
    case package::MemberOutcome::kFileError:
    case package::MemberOutcome::kExtracted:
      break;
  }
  return {member.name, "file_error", "the package could not be read, or the work folder not written"};
}

}  // namespace qpm
