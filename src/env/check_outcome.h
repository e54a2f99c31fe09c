#pragma once
// What a pre-flight check answers: go on, or stop. A check that stops after
// showing a box says which text it showed, so that a caller without a
// screen (qpm) can tell the user the same thing without asking the box.
#include <string>

namespace env {

enum class CheckResult { kStop = 0, kGoOn = 1 };

struct [[nodiscard]] CheckOutcome {
  CheckResult result = CheckResult::kGoOn;
  // The step that stopped ("shared_library_folder", "host_running",
  // "paper_dll_in_use" or "paper_data_version"); set by the check
  // sequences of startup_checks.h.
  std::string stoppedBy;
  // The text of the box the stopping check showed; empty when it showed none.
  std::string message;

  bool GoOn() const { return result == CheckResult::kGoOn; }
  static CheckOutcome Stop(std::string message = {}) { return {CheckResult::kStop, {}, std::move(message)}; }
};

}  // namespace env
