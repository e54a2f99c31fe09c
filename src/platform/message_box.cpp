#include "platform/message_box.h"

#include "platform/backend.h"
#include "platform/message_box_double.h"
#include "platform/win_constants.h"

namespace platform {
namespace {

MessageBoxService*& Installed() {
  static MessageBoxService* service = nullptr;
  return service;
}

std::string& ApplicationName() {
  static std::string name = backend::DefaultApplicationName();
  return name;
}

}  // namespace

MessageBoxService& CurrentMessageBoxService() {
  return Installed() ? *Installed() : backend::DefaultMessageBoxService();
}

void SetMessageBoxService(MessageBoxService* service) { Installed() = service; }

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
  return CurrentMessageBoxService().Show(text, caption, type);
}

int ShowAppMessageBox(const std::string& text, unsigned type) {
  return CurrentMessageBoxService().Show(text, ApplicationName(), type);
}

void SetApplicationName(const std::string& name) { ApplicationName() = name; }

const std::string& GetApplicationName() { return ApplicationName(); }

ScriptedMessageBoxes::ScriptedMessageBoxes(std::deque<int> answers)
    : answers_(std::move(answers)), previous_(Installed()) {
  SetMessageBoxService(this);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { SetMessageBoxService(previous_); }

int ScriptedMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned type) {
  calls_.push_back({text, caption, type});
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return (type & kMbButtonMask) == kMbOk ? kIdOk : kIdCancel;
}

}  // namespace platform
