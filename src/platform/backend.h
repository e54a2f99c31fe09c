#pragma once
// What each backend (win32/ or posix/) provides to the portable dispatchers.
// Not for use outside src/platform.
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/registry.h"

namespace platform::backend {

MessageBoxService& DefaultMessageBoxService();
RegistryService& DefaultRegistry();
LibraryService& DefaultLibraries();
void PumpNativeMessages();
std::string DefaultApplicationName();
// Forgets what the backend keeps for the process on its own (the POSIX
// backend's folder names and temporary-folder problem; nothing on Windows).
void ForgetProcessState();

}  // namespace platform::backend
