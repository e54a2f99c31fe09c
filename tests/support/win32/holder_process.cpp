#include "support/win32/holder_process.h"

#include "support/win32/build_machine_path.h"

namespace testsupport {

HolderProcess::HolderProcess(const char* mode, const std::string& path) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE childInput = nullptr, childOutput = nullptr;
  if (!::CreatePipe(&childInput, &toChild_, &inherit, 0) || !::CreatePipe(&fromChild_, &childOutput, &inherit, 0))
    return;
  ::SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
  std::string commandLine = "\"" + WindowsPath(STARTUP_HOLDER_EXE) + "\" " + mode + " \"" + path + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = childOutput;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  if (::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    process_ = info.hProcess;
    ::CloseHandle(info.hThread);
    started_ = true;
  }
  ::CloseHandle(childInput);
  ::CloseHandle(childOutput);
  DWORD read = 0;
  if (started_ && (!::ReadFile(fromChild_, &answer_, 1, &read, nullptr) || read != 1)) answer_ = 0;
}

HolderProcess::~HolderProcess() {
  Release();
  if (fromChild_) ::CloseHandle(fromChild_);
}

DWORD HolderProcess::Release() {
  // The end of its input is the process's signal to let go.
  if (toChild_) {
    ::CloseHandle(toChild_);
    toChild_ = nullptr;
  }
  if (!process_) return 0;
  ::WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  ::CloseHandle(process_);
  process_ = nullptr;
  return code;
}

}  // namespace testsupport
