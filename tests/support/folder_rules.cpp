#include "support/folder_rules.h"

#include <string>

#include "paperfiles/replacement_file.h"
#include "platform/fault_injector.h"
#include "platform/win_constants.h"

namespace testsupport {

void RefuseNewFilesInPaperFolder() {
  using platform::FaultInjector;
  FaultInjector::FailFrom(platform::FileOp::kOpen, 1, platform::kErrorAccessDenied,
                          std::string("\\Paper\\*") + paperfiles::kReplacementSuffix);
  FaultInjector::FailFrom(platform::FileOp::kCreateDirectory, 1, platform::kErrorAccessDenied, "\\Paper\\");
}

}  // namespace testsupport
