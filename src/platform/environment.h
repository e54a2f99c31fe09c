#pragma once
// The process's environment variables, for the few settings a user gives
// that way (the history's bounds, update/history_limits.h).
#include <optional>
#include <string>

namespace platform {

// The variable's value; nullopt when it is not set.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);

}  // namespace platform
