#pragma once
// Test double for the message-box service: answers from a script, records
// every call. Installs itself for its lifetime and puts back what it found.
#include <deque>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace testsupport {

struct MessageBoxCall {
  std::string text;
  std::string caption;
  unsigned type = 0;
};

class ScriptedMessageBoxes : public platform::MessageBoxService {
 public:
  // With an empty script every box answers Cancel (OK for an OK-only box).
  explicit ScriptedMessageBoxes(std::deque<int> answers = {});
  ~ScriptedMessageBoxes() override;
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

  int Show(const std::string& text, const std::string& caption, unsigned type) override;

  void Answer(int answer) { answers_.push_back(answer); }
  const std::vector<MessageBoxCall>& Calls() const { return calls_; }

 private:
  std::deque<int> answers_;
  std::vector<MessageBoxCall> calls_;
  platform::MessageBoxService* previous_;
};

}  // namespace testsupport
