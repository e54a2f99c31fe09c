#pragma once
// Dispatches the thread's pending window messages (PeekMessage with PM_REMOVE,
// TranslateMessage, DispatchMessage until the queue is empty). Nothing to do
// in the POSIX backend. Tests may observe the calls through a hook.
#include <functional>

namespace platform {

void PumpPendingMessages();
void SetMessagePumpHookForTesting(std::function<void()> hook);  // empty removes

}  // namespace platform
