#include "update/history_limits.h"

#include <charconv>
#include <optional>
#include <string>

#include "platform/environment.h"

namespace update {
namespace {

std::optional<uint64_t> Number(const char* variable) {
  const std::optional<std::string> text = platform::GetEnvironmentVariable(variable);
  if (!text || text->empty() || text->size() > 9) return std::nullopt;
  uint64_t value = 0;
  const char* end = text->data() + text->size();
  if (std::from_chars(text->data(), end, value).ptr != end) return std::nullopt;
  return value;
}

}  // namespace

HistoryLimits HistoryLimitsFromEnvironment() {
  HistoryLimits limits;
  if (const std::optional<uint64_t> runs = Number(kHistoryRunsVariable)) limits.runs = static_cast<size_t>(*runs);
  if (const std::optional<uint64_t> mib = Number(kHistoryMibVariable)) limits.bytes = *mib * 1024 * 1024;
  return limits;
}

}  // namespace update
