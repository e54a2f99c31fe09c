#include "platform/error_mode.h"

namespace platform {

CriticalErrorsFailGuard::CriticalErrorsFailGuard() = default;

CriticalErrorsFailGuard::~CriticalErrorsFailGuard() = default;

}  // namespace platform
