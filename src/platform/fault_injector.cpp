#include "platform/fault_injector.h"

#include <array>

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

void FaultInjector::Reset() { Faults().fill(Fault{}); }

int FaultInjector::Count(FileOp op) { return Faults()[static_cast<size_t>(op)].seen; }

uint32_t FaultInjector::Check(FileOp op, const std::string& path) {
  Fault& fault = Faults()[static_cast<size_t>(op)];
  if (!fault.pathContains.empty() && path.find(fault.pathContains) == std::string::npos) return 0;
  ++fault.seen;
  if (!fault.armed) return 0;
  if (fault.seen == fault.n || (fault.sticky && fault.seen > fault.n)) return fault.error;
  return 0;
}

}  // namespace platform
