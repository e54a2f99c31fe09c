#pragma once
// Loading a library and looking up an export (LoadLibraryA, GetProcAddress,
// FreeLibrary). Tests install a double; the POSIX backend has no libraries to
// offer and answers "not found".
#include <string>

namespace platform {

using LibraryHandle = void*;
using ProcAddress = void (*)();

class LibraryService {
 public:
  virtual ~LibraryService() = default;
  virtual LibraryHandle Load(const std::string& name) = 0;  // nullptr: not loaded
  virtual ProcAddress GetProc(LibraryHandle library, const std::string& name) = 0;
  virtual void Free(LibraryHandle library) = 0;
};

LibraryService& Libraries();
void SetLibraryService(LibraryService* service);  // nullptr restores the backend's own

// Takes the current folder out of the library search for the rest of the
// process: opening a package from a download folder makes that the current
// folder, and a library planted there must not be loaded in place of the
// host's. The search still begins with the program's own folder, then the
// system folder. Nothing to do on POSIX.
void ExcludeCurrentFolderFromLibrarySearch();

}  // namespace platform
