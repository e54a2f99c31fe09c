#pragma once
// The process's critical-error mode. While a guard lives, the system shows no
// box of its own for a critical error (a drive that is not ready, a disk to
// insert): the failing call returns an error to its caller instead. The mode
// before the guard comes back when it ends, on every path. The POSIX backend
// has no such boxes and does nothing.
namespace platform {

class CriticalErrorsFailGuard {
 public:
  CriticalErrorsFailGuard();
  ~CriticalErrorsFailGuard();
  CriticalErrorsFailGuard(const CriticalErrorsFailGuard&) = delete;
  CriticalErrorsFailGuard& operator=(const CriticalErrorsFailGuard&) = delete;

 private:
  [[maybe_unused]] unsigned previous_ = 0;  // the Win32 backend's only
};

}  // namespace platform
