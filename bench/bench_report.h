#pragma once
// What both engine benchmarks print besides Google Benchmark's own report:
// the file system their scratch folder lies on, and their ratios against the
// goals. Those lines go to stderr, so that stdout holds the report alone in
// whatever --benchmark_format asks for (a script reads the JSON). The
// benchmarks' names (BM_...) stay as they are for that script.
#include <benchmark/benchmark.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/filesystem.h"
#include "platform/posix/native_path.h"

namespace benchreport {

// A benchmark's own file work does not fail on a working disk: where it
// does, the run ends, saying why.
inline void Must(const platform::Status& status) {
  if (status) return;
  std::fprintf(stderr, "benchmark stopped: %s\n", status.Error().Describe().c_str());
  std::exit(1);
}
template <typename T>
T Must(platform::Expected<T> answer) {
  Must(platform::Status(answer));
  return std::move(*answer);
}

// Writes out everything the untimed set-up left in memory, so that a timed
// flush pays for the benchmark's own writes only (a journalling file system
// commits every file's pending data with the one that is flushed).
inline void SettleDisk() { ::sync(); }

// The file system of the folder (statfs f_type), as its usual name.
inline std::string FileSystemOf(const std::string& nativeFolder) {
  struct statfs info {};
  if (statfs(nativeFolder.c_str(), &info) != 0) return "unknown (statfs failed)";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext4";  // the magic of ext2 and ext3 too
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlayfs";
    case 0x2FC12FC1: return "zfs";
    case 0xF2F52010: return "f2fs";
    case 0x6969: return "nfs";
    default: break;
  }
  char text[48];
  std::snprintf(text, sizeof text, "f_type 0x%lX", static_cast<unsigned long>(info.f_type));
  return text;
}

// The file system of the temporary folder, where both benchmarks work.
inline std::string ScratchFileSystem() {
  const std::string temp = platform::GetTempPath();
  const std::string native = temp.empty() ? std::string("/tmp") : platform::posix::ToNativePath(temp);
  return FileSystemOf(native) + " (" + native + ")";
}

// The default display reporter (as --benchmark_format asks), keeping each
// run's real time per iteration and counters by benchmark name. With
// repetitions the median counts.
class RecordingReporter : public benchmark::BenchmarkReporter {
 public:
  RecordingReporter() : display_(benchmark::CreateDefaultDisplayReporter()) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times[run.run_name.str()] = run.GetAdjustedRealTime();
      for (const auto& [name, counter] : run.counters) counters[run.run_name.str()][name] = counter.value;
    }
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  // The time of a benchmark in its own unit, or 0 when it did not run.
  double Time(const std::string& name) const {
    const auto found = times.find(name);
    return found == times.end() ? 0.0 : found->second;
  }
  double Counter(const std::string& name, const std::string& counter) const {
    const auto found = counters.find(name);
    if (found == counters.end()) return 0.0;
    const auto value = found->second.find(counter);
    return value == found->second.end() ? 0.0 : value->second;
  }

  std::map<std::string, double> times;
  std::map<std::string, std::map<std::string, double>> counters;

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
};

// "label: a / b = ratio (goal: at most goal)", when both ran.
inline void PrintRatio(const char* label, double a, double b, double goal) {
  if (a <= 0 || b <= 0) return;
  std::fprintf(stderr, "%s = %.2f (goal: at most %.2f)%s\n", label, a / b, goal, a / b <= goal ? "" : "  MISSED");
}

}  // namespace benchreport
