#pragma once
// The settings that hold for the whole process and that a caller may replace:
// the services behind the platform's free functions, the clock, the temporary
// folder, the message pump's hook and the application name. They live in one
// place so that one call puts every one back as the backend has it. Each is
// set through its own function (SetMessageBoxService, SetClockForTesting, ...);
// the fields are read here by the platform layer and by test doubles that
// restore what they found.
#include <functional>
#include <optional>
#include <string>

#include "platform/file_time.h"

namespace platform {

class MessageBoxService;
class RegistryService;
class LibraryService;

struct ProcessSlots {
  MessageBoxService* messageBoxes = nullptr;   // nullptr: the backend's own
  RegistryService* registry = nullptr;         // nullptr: the backend's own
  LibraryService* libraries = nullptr;         // nullptr: the backend's own
  std::function<SystemTime()> clock;           // empty: the system's clock
  std::string tempFolder;                      // with "\" at its end; empty: the platform's own
  std::function<void()> messagePumpHook;       // empty: none
  std::optional<std::string> applicationName;  // nothing: the backend's name
};

ProcessSlots& CurrentProcessSlots();

// Every slot back to the backend's own, and what the backend keeps for the
// process forgotten (the POSIX backend's folder names, and the fault
// injector's faults in a build that holds it).
void ResetProcessSlots();

}  // namespace platform
