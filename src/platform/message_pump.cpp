#include "platform/message_pump.h"

#include "platform/backend.h"
#include "platform/process_slots.h"

namespace platform {

void PumpPendingMessages() {
  const std::function<void()>& hook = CurrentProcessSlots().messagePumpHook;
  if (hook) hook();
  backend::PumpNativeMessages();
}

}  // namespace platform
