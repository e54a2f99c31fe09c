#pragma once
// The settings that hold for the whole process and that a caller may replace:
// the services behind the platform's free functions, the clock, the temporary
// folder, the message pump's hook and the application name, and the one
// object that the archive layer keeps for the process (its reader). They live
// in one place so that one call puts every one back as the backend has it. The
// services and the application name are set through their own functions
// (SetMessageBoxService, SetApplicationName, ...); what only tests and
// benchmarks replace (the clock, the temporary folder, the pump's hook) is
// set here directly, through the helpers of tests/support.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_time.h"

namespace platform {

class MessageBoxService;
class RegistryService;
class LibraryService;

// An object that a layer above keeps for the whole process, behind this base
// so that the slot holding it need not know its type.
class ProcessObject {
 public:
  virtual ~ProcessObject() = default;
};

struct ProcessSlots {
  MessageBoxService* messageBoxes = nullptr;   // nullptr: the backend's own
  RegistryService* registry = nullptr;         // nullptr: the backend's own
  LibraryService* libraries = nullptr;         // nullptr: the backend's own
  std::function<SystemTime()> clock;           // empty: the system's clock
  std::string tempFolder;                      // with "\" at its end; empty: the platform's own
  std::function<void()> messagePumpHook;       // empty: none
  std::optional<std::string> applicationName;  // nothing: the backend's name
  // The archive layer's one reader (archive/process_archive_reader.h), made
  // on first use: a reset lets its buffers and settings go.
  std::unique_ptr<ProcessObject> archiveReader;
};

ProcessSlots& CurrentProcessSlots();

// Every slot back to the backend's own, and what the backend keeps for the
// process forgotten (the POSIX backend's folder names, and the fault
// injector's faults in a build that holds it).
void ResetProcessSlots();

}  // namespace platform
