#include "platform/console.h"
#include "platform/win32/windows_api.h"

namespace platform {

// _isatty also says yes for NUL; only a console handle has a console mode.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace platform
