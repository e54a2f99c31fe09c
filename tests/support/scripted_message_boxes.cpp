#include "support/scripted_message_boxes.h"

#include <utility>

#include "platform/process_slots.h"
#include "platform/win_constants.h"

namespace testsupport {

ScriptedMessageBoxes::ScriptedMessageBoxes(std::deque<int> answers)
    : answers_(std::move(answers)), previous_(platform::CurrentProcessSlots().messageBoxes) {
  platform::SetMessageBoxService(this);
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { platform::SetMessageBoxService(previous_); }

int ScriptedMessageBoxes::Show(const std::string& text, const std::string& caption, unsigned type) {
  calls_.push_back({text, caption, type});
  if (!answers_.empty()) {
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return (type & platform::kMbButtonMask) == platform::kMbOk ? platform::kIdOk : platform::kIdCancel;
}

}  // namespace testsupport
