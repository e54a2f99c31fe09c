#pragma once
// Watches the message pump (platform/message_pump.h) for the scope of a
// test: the hook is called at every pump, before the window messages are
// dispatched.
#include <functional>
#include <utility>

#include "platform/process_slots.h"

namespace testsupport {

class ScopedPumpHook {
 public:
  explicit ScopedPumpHook(std::function<void()> hook) {
    platform::CurrentProcessSlots().messagePumpHook = std::move(hook);
  }
  ~ScopedPumpHook() { platform::CurrentProcessSlots().messagePumpHook = {}; }
  ScopedPumpHook(const ScopedPumpHook&) = delete;
  ScopedPumpHook& operator=(const ScopedPumpHook&) = delete;
};

}  // namespace testsupport
