#include "platform/error_mode.h"

#include "platform/win32/windows_api.h"

namespace platform {

CriticalErrorsFailGuard::CriticalErrorsFailGuard() : previous_(::SetErrorMode(SEM_FAILCRITICALERRORS)) {}

CriticalErrorsFailGuard::~CriticalErrorsFailGuard() { ::SetErrorMode(previous_); }

}  // namespace platform
