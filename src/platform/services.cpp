// Dispatch to the installed registry and library services, or the backend's.
#include "platform/backend.h"
#include "platform/library.h"
#include "platform/registry.h"

namespace platform {
namespace {

RegistryService*& InstalledRegistry() {
  static RegistryService* service = nullptr;
  return service;
}

LibraryService*& InstalledLibraries() {
  static LibraryService* service = nullptr;
  return service;
}

}  // namespace

RegistryService& Registry() {
  return InstalledRegistry() ? *InstalledRegistry() : backend::DefaultRegistry();
}

void SetRegistryService(RegistryService* service) { InstalledRegistry() = service; }

LibraryService& Libraries() {
  return InstalledLibraries() ? *InstalledLibraries() : backend::DefaultLibraries();
}

void SetLibraryService(LibraryService* service) { InstalledLibraries() = service; }

}  // namespace platform
