#include "platform/message_pump.h"

#include <utility>

#include "platform/backend.h"

namespace platform {
namespace {

std::function<void()>& Hook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void PumpPendingMessages() {
  if (Hook()) Hook()();
  backend::PumpNativeMessages();
}

void SetMessagePumpHookForTesting(std::function<void()> hook) { Hook() = std::move(hook); }

}  // namespace platform
