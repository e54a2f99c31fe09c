// The Windows backend's services: the clock and local time, message boxes,
// the registry, libraries, the message queue and the application name.
#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/backend.h"
#include "platform/file_time.h"
#include "platform/win32/registry_win32.h"
#include "text/sjis.h"

namespace platform {
namespace {

FILETIME ToFiletime(FileTime time) {
  FILETIME out;
  out.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
  out.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return out;
}

FileTime FromFiletime(const FILETIME& time) {
  return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

class NativeMessageBoxes : public MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    return ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), type);
  }
};

class NativeLibraries : public LibraryService {
 public:
  LibraryHandle Load(const std::string& name) override { return ::LoadLibraryA(name.c_str()); }
  ProcAddress GetProc(LibraryHandle library, const std::string& name) override {
    if (!library) return nullptr;
    return reinterpret_cast<ProcAddress>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
  }
  void Free(LibraryHandle library) override {
    if (library) ::FreeLibrary(static_cast<HMODULE>(library));
  }
};

}  // namespace

void ExcludeCurrentFolderFromLibrarySearch() {
  ::SetDllDirectoryA("");
  // Where the system offers it (Windows 8 on, Windows 7 with its loader
  // update), the default search is also narrowed to the program's folder and
  // the system folder, which keeps the current folder out even where a loader
  // ignores the empty directory above (Wine does).
  constexpr DWORD kSearchDefaultDirs = 0x00001000;  // LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
  using SetDefaultDirectories = BOOL(WINAPI*)(DWORD);
  if (const HMODULE kernel = ::GetModuleHandleA("kernel32.dll")) {
    if (const FARPROC found = ::GetProcAddress(kernel, "SetDefaultDllDirectories"))
      reinterpret_cast<SetDefaultDirectories>(reinterpret_cast<void*>(found))(kSearchDefaultDirs);
  }
}

SystemTime SystemClockNow() {
  SYSTEMTIME now;
  ::GetSystemTime(&now);
  SystemTime out;
  out.year = now.wYear;
  out.month = now.wMonth;
  out.dayOfWeek = now.wDayOfWeek;
  out.day = now.wDay;
  out.hour = now.wHour;
  out.minute = now.wMinute;
  out.second = now.wSecond;
  out.milliseconds = now.wMilliseconds;
  return out;
}

bool FileTimeToLocalFileTime(FileTime utc, FileTime& local) {
  const FILETIME in = ToFiletime(utc);
  FILETIME out;
  if (!::FileTimeToLocalFileTime(&in, &out)) return false;
  local = FromFiletime(out);
  return true;
}

bool LocalFileTimeToFileTime(FileTime local, FileTime& utc) {
  const FILETIME in = ToFiletime(local);
  FILETIME out;
  if (!::LocalFileTimeToFileTime(&in, &out)) return false;
  utc = FromFiletime(out);
  return true;
}

namespace backend {

MessageBoxService& DefaultMessageBoxService() {
  static NativeMessageBoxes service;
  return service;
}

RegistryService& DefaultRegistry() {
  static win32::NativeRegistry registry;
  return registry;
}

LibraryService& DefaultLibraries() {
  static NativeLibraries libraries;
  return libraries;
}

void ForgetProcessState() {}

void PumpNativeMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
}

std::string DefaultApplicationName() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);  // the path was cut short
  }
  std::string name = text::SplitPath(std::string_view(buffer.data(), buffer.size())).name;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace backend
}  // namespace platform
