#pragma once
// The message-box service. Every message box of the system goes through here:
// ShowMessageBox (no owner window, the caller's caption) and
// ShowAppMessageBox (the framework's box: the application name as caption).
// Tests install their own service (tests/support: ScriptedMessageBoxes).
#include <string>

namespace platform {

class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // type holds the kMb* flags; the answer is a kId* value.
  virtual int Show(const std::string& text, const std::string& caption, unsigned type) = 0;
};

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type);
int ShowAppMessageBox(const std::string& text, unsigned type);

// The application name (the executable's base name) used as the caption of
// ShowAppMessageBox.
void SetApplicationName(const std::string& name);
const std::string& GetApplicationName();

// nullptr restores the backend's own service (Win32: MessageBoxA; POSIX:
// the text on stderr and Cancel, or OK for a box with only OK).
void SetMessageBoxService(MessageBoxService* service);
MessageBoxService& CurrentMessageBoxService();

}  // namespace platform
