#include "command_error.h"

#include "console.h"

namespace qpm {

nlohmann::json ErrorJson(const std::optional<CommandError>& error) {
  if (!error) return nullptr;
  return {{"code", error->code}, {"message", JsonText(error->message)}};
}

void PrintFailure(const CommandError& error, bool json, nlohmann::json extra) {
  if (!json) {
    PrintError(error.message);
    return;
  }
  extra["ok"] = false;
  extra["error"] = ErrorJson(error);
  PrintJson(extra);
}

}  // namespace qpm
