#include "platform/message_box.h"

#include "platform/backend.h"
#include "platform/process_slots.h"

namespace platform {

MessageBoxService& CurrentMessageBoxService() {
  MessageBoxService* installed = CurrentProcessSlots().messageBoxes;
  return installed ? *installed : backend::DefaultMessageBoxService();
}

void SetMessageBoxService(MessageBoxService* service) { CurrentProcessSlots().messageBoxes = service; }

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
  return CurrentMessageBoxService().Show(text, caption, type);
}

int ShowAppMessageBox(const std::string& text, unsigned type) {
  return CurrentMessageBoxService().Show(text, GetApplicationName(), type);
}

void SetApplicationName(const std::string& name) { CurrentProcessSlots().applicationName = name; }

const std::string& GetApplicationName() {
  std::optional<std::string>& name = CurrentProcessSlots().applicationName;
  if (!name) name = backend::DefaultApplicationName();
  return *name;
}

}  // namespace platform
