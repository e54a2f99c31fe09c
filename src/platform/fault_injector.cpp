#include "platform/fault_injector.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace platform {
namespace {

struct Fault {
  bool armed = false;
  bool sticky = false;  // fail every operation from the nth on
  int n = 0;
  uint32_t error = 0;
  std::string pathContains;
  int seen = 0;
};

std::array<Fault, static_cast<size_t>(FileOp::kCount_)>& Faults() {
  static std::array<Fault, static_cast<size_t>(FileOp::kCount_)> faults;
  return faults;
}

struct KillPoint {
  int n = 0;  // 0: never
  std::string pathContains;
  int seen = 0;
};

KillPoint& Kill() {
  static KillPoint kill;
  return kill;
}

DiskObserver*& Observer() {
  static DiskObserver* observer = nullptr;
  return observer;
}

// Whether the path holds each part of the filter, in order; "*" separates
// the parts ("\\Paper\\*.new": a ".new" file in a folder named Paper).
bool Matches(const std::string& path, const std::string& filter) {
  size_t at = 0;
  size_t part = 0;
  while (part <= filter.size()) {
    const size_t end = std::min(filter.find('*', part), filter.size());
    const size_t found = path.find(filter.substr(part, end - part), at);
    if (found == std::string::npos) return false;
    at = found + (end - part);
    part = end + 1;
  }
  return true;
}

void Arm(FileOp op, int n, uint32_t error, const std::string& pathContains, bool sticky) {
  Fault& fault = Faults()[static_cast<size_t>(op)];
  fault = Fault{true, sticky, n, error, pathContains, 0};
}

}  // namespace

void FaultInjector::FailNth(FileOp op, int n, uint32_t error, const std::string& pathContains) {
  Arm(op, n, error, pathContains, false);
}

void FaultInjector::FailFrom(FileOp op, int n, uint32_t error, const std::string& pathContains) {
  Arm(op, n, error, pathContains, true);
}

void FaultInjector::Reset() {
  Faults().fill(Fault{});
  Kill() = KillPoint{};
  Observer() = nullptr;
}

int FaultInjector::Count(FileOp op) { return Faults()[static_cast<size_t>(op)].seen; }

uint32_t FaultInjector::Check(FileOp op, const std::string& path) {
  Fault& fault = Faults()[static_cast<size_t>(op)];
  if (!fault.pathContains.empty() && !Matches(path, fault.pathContains)) return 0;
  ++fault.seen;
  if (!fault.armed) return 0;
  if (fault.seen == fault.n || (fault.sticky && fault.seen > fault.n)) return fault.error;
  return 0;
}

void FaultInjector::KillAtChange(int n, const std::string& pathContains) { Kill() = KillPoint{n, pathContains, 0}; }

int FaultInjector::ChangeCount() { return Kill().seen; }

void FaultInjector::ChangePoint(const std::string& path) {
  if (DiskObserver* observer = Observer()) observer->BeforeChange(path);
  KillPoint& kill = Kill();
  if (!kill.pathContains.empty() && !Matches(path, kill.pathContains)) return;
  ++kill.seen;
  if (kill.n != 0 && kill.seen == kill.n) std::_Exit(kKilledExitCode);
}

void FaultInjector::Observe(DiskObserver* observer) { Observer() = observer; }

void FaultInjector::FileFlushed(intptr_t handle) {
  if (DiskObserver* observer = Observer()) observer->FileFlushed(handle);
}

void FaultInjector::FolderFlushed(const std::string& nativeFolder) {
  if (DiskObserver* observer = Observer()) observer->FolderFlushed(nativeFolder);
}

}  // namespace platform
