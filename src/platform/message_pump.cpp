#include "platform/message_pump.h"

#include <utility>

#include "platform/backend.h"
#include "platform/process_slots.h"

namespace platform {

void PumpPendingMessages() {
  const std::function<void()>& hook = CurrentProcessSlots().messagePumpHook;
  if (hook) hook();
  backend::PumpNativeMessages();
}

void SetMessagePumpHookForTesting(std::function<void()> hook) {
  CurrentProcessSlots().messagePumpHook = std::move(hook);
}

}  // namespace platform
