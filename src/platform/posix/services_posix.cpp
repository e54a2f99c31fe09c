// The POSIX backend's services: message boxes go to stderr and never wait,
// the registry lives in memory, there are no libraries, no message queue.
#include <errno.h>

#include <cstdio>
#include <ctime>

#include "platform/backend.h"
#include "platform/file_time.h"
#include "platform/registry_memory.h"
#include "platform/win_constants.h"

namespace platform {

void ExcludeCurrentFolderFromLibrarySearch() {}

SystemTime SystemClockNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  const FileTime now = 116444736000000000ull + static_cast<FileTime>(ts.tv_sec) * 10'000'000ull +
                       static_cast<FileTime>(ts.tv_nsec) / 100;
  SystemTime out;
  FileTimeToSystemTime(now, out);
  return out;
}

namespace {

// The offset of local time from UTC at a UTC instant, in FILETIME ticks.
int64_t LocalOffsetAt(FileTime utc) {
  const time_t seconds = static_cast<time_t>((static_cast<int64_t>(utc) - 116444736000000000ll) / 10'000'000);
  tm local{};
  if (!localtime_r(&seconds, &local)) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * 10'000'000;
}

class StderrMessageBoxes : public MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return (type & kMbButtonMask) == kMbOk ? kIdOk : kIdCancel;
  }
};

class NoLibraries : public LibraryService {
 public:
  LibraryHandle Load(const std::string&) override { return nullptr; }
  ProcAddress GetProc(LibraryHandle, const std::string&) override { return nullptr; }
  void Free(LibraryHandle) override {}
};

}  // namespace

bool FileTimeToLocalFileTime(FileTime utc, FileTime& local) {
  local = static_cast<FileTime>(static_cast<int64_t>(utc) + LocalOffsetAt(utc));
  return true;
}

bool LocalFileTimeToFileTime(FileTime local, FileTime& utc) {
  // Win32 applies the current bias; the offset at the instant is the closer
  // match on Linux and equal outside daylight-saving changes.
  utc = static_cast<FileTime>(static_cast<int64_t>(local) - LocalOffsetAt(local));
  return true;
}

namespace backend {

MessageBoxService& DefaultMessageBoxService() {
  static StderrMessageBoxes service;
  return service;
}

RegistryService& DefaultRegistry() {
  static InMemoryRegistry registry;
  return registry;
}

LibraryService& DefaultLibraries() {
  static NoLibraries libraries;
  return libraries;
}

void PumpNativeMessages() {}

std::string DefaultApplicationName() { return program_invocation_short_name; }

}  // namespace backend
}  // namespace platform
