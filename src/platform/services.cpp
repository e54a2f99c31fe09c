// Dispatch to the installed registry and library services, or the backend's.
#include "platform/backend.h"
#include "platform/library.h"
#include "platform/process_slots.h"
#include "platform/registry.h"

namespace platform {

RegistryService& Registry() {
  RegistryService* installed = CurrentProcessSlots().registry;
  return installed ? *installed : backend::DefaultRegistry();
}

void SetRegistryService(RegistryService* service) { CurrentProcessSlots().registry = service; }

LibraryService& Libraries() {
  LibraryService* installed = CurrentProcessSlots().libraries;
  return installed ? *installed : backend::DefaultLibraries();
}

void SetLibraryService(LibraryService* service) { CurrentProcessSlots().libraries = service; }

}  // namespace platform
