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

}  // namespace platform
