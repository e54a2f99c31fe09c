#pragma once
// File-system fault injection for tests: make the Nth operation of a kind
// fail with a chosen error, so that every error path can be driven. Both
// backends consult it at the start of each operation (platform/fault_points.h);
// only test builds hold it (PAPERHELPER_FAULT_INJECTION). Counting can be
// limited to paths that contain a given text, or several texts in order with
// "*" between them.
//
// It can also end the process abruptly (no destructor, no clean-up) at the
// Nth operation that changes the disk (a write, a set-length, a flush, a
// replace, a deletion, an open that may create or truncate, a new folder,
// attributes or times), so that crash tests can stop a run at every step.
//
// And it tells an observer of every such change and of every flush, so that
// power-cut tests can work out what stable storage holds at each step.
#include <cstdint>
#include <string>

namespace platform {

// Watches a run's way to the disk. Each call comes from the backend doing
// the operation, so an observer must not call the platform layer itself.
class DiskObserver {
 public:
  virtual ~DiskObserver() = default;
  // Just before an operation that changes the disk (path: the file or
  // folder it changes, in the system's form).
  virtual void BeforeChange(const std::string& path) = 0;
  // A file's written bytes reached stable storage (handle: the backend's,
  // a file descriptor on Linux).
  virtual void FileFlushed(intptr_t handle) = 0;
  // A folder's names reached stable storage (nativeFolder: as the system
  // spells it, "/" separators on Linux).
  virtual void FolderFlushed(const std::string& nativeFolder) = 0;
};

enum class FileOp {
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kSetLength,
  kClose,
  kDelete,
  kCreateDirectory,
  kSetAttributes,
  kSetTimes,
  kTempName,
  kFlush,
  kReplace,
  kLink,
  kCount_,
};

class FaultInjector {
 public:
  // The nth (1-based) operation of this kind from now on fails with error.
  static void FailNth(FileOp op, int n, uint32_t error, const std::string& pathContains = "");
  // Every operation of this kind fails from the nth on.
  static void FailFrom(FileOp op, int n, uint32_t error, const std::string& pathContains = "");
  // Clears every armed fault and every count.
  static void Reset();
  // Operations of this kind seen since the last Reset (matching the filter
  // of an armed fault, or all when none is armed).
  static int Count(FileOp op);

  // Called by the backends: the error to fail with, or 0 to go on.
  static uint32_t Check(FileOp op, const std::string& path);

  // The process ends with std::_Exit(kKilledExitCode) just before the nth
  // (1-based) operation that changes the disk on a path containing the text.
  static void KillAtChange(int n, const std::string& pathContains = "");
  // Such operations seen since the last Reset (on matching paths).
  static int ChangeCount();
  // Called by the backends before every operation that changes the disk.
  static void ChangePoint(const std::string& path);

  // The observer of changes and flushes (nullptr: none). Reset ends it too.
  static void Observe(DiskObserver* observer);
  // Called by the backends after a flush.
  static void FileFlushed(intptr_t handle);
  static void FolderFlushed(const std::string& nativeFolder);

  static constexpr int kKilledExitCode = 86;
};

// Resets the injector when a test scope ends.
class ScopedFaultReset {
 public:
  ScopedFaultReset() { FaultInjector::Reset(); }
  ~ScopedFaultReset() { FaultInjector::Reset(); }
  ScopedFaultReset(const ScopedFaultReset&) = delete;
  ScopedFaultReset& operator=(const ScopedFaultReset&) = delete;
};

}  // namespace platform
