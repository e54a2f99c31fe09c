#pragma once
// A second process that holds a file the way a running program holds it
// (tests/win32/helpers/startup_holder.cpp): "hold" opens the file for reading
// and writing with no sharing, "load" loads it as a library. It keeps the
// file until released; every step is ordered through its pipes, so nothing
// waits on a clock.
#include <string>

#include "platform/win32/windows_api.h"

namespace testsupport {

class HolderProcess {
 public:
  // Starts the process and waits for its first word.
  HolderProcess(const char* mode, const std::string& path);
  ~HolderProcess();
  HolderProcess(const HolderProcess&) = delete;
  HolderProcess& operator=(const HolderProcess&) = delete;

  bool Started() const { return started_; }
  // The process's first word: 'R' once it holds the file, 'F' when it could
  // not take it, 0 when it said nothing.
  char Answer() const { return answer_; }
  bool Holding() const { return answer_ == 'R'; }
  // Lets go of the file and waits until the process has ended; answers its
  // exit code (0 once released, or when it never started).
  DWORD Release();

 private:
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
  HANDLE process_ = nullptr;
  bool started_ = false;
  char answer_ = 0;
};

}  // namespace testsupport
