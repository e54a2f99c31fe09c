#include "platform/process_slots.h"

#include "platform/backend.h"
#include "platform/fault_points.h"

namespace platform {

ProcessSlots& CurrentProcessSlots() {
  static ProcessSlots slots;
  return slots;
}

void ResetProcessSlots() {
  CurrentProcessSlots() = ProcessSlots{};
  backend::ForgetProcessState();
  if constexpr (kFaultInjectionBuilt) FaultInjector::Reset();
}

}  // namespace platform
