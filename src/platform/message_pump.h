#pragma once
// Dispatches the thread's pending window messages (PeekMessage with PM_REMOVE,
// TranslateMessage, DispatchMessage until the queue is empty). Nothing to do
// in the POSIX backend. The hook in the process slots
// (platform/process_slots.h), when one is put there, is called first.
namespace platform {

void PumpPendingMessages();

}  // namespace platform
