#pragma once
// How much history a paper folder keeps: the newest runs, as many as the
// count allows and as long as their kept bytes stay within the size; the
// newest run's entry is kept whatever its size. A count of 0 keeps none:
// runs then keep nothing at all, as before there was a history.
//
// The defaults (10 runs, 64 MiB) hold unless the environment says otherwise:
//   PAPERHELPER_HISTORY_RUNS  the count (0: no history)
//   PAPERHELPER_HISTORY_MIB   the size in MiB
// A value that is not a plain decimal number is ignored.
#include <cstddef>
#include <cstdint>

namespace update {

struct HistoryLimits {
  size_t runs = 10;
  uint64_t bytes = uint64_t{64} * 1024 * 1024;

  bool KeepsNothing() const { return runs == 0; }
};

inline constexpr char kHistoryRunsVariable[] = "PAPERHELPER_HISTORY_RUNS";
inline constexpr char kHistoryMibVariable[] = "PAPERHELPER_HISTORY_MIB";

HistoryLimits HistoryLimitsFromEnvironment();

}  // namespace update
