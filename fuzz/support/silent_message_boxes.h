#pragma once
// The message-box service of a fuzz target: every box answers OK at once and
// is only counted, so that a target can tell whether its input made one show.
#include <string>

#include "platform/message_box.h"
#include "platform/win_constants.h"

namespace fuzzsupport {

class SilentMessageBoxes : public platform::MessageBoxService {
 public:
  SilentMessageBoxes() { platform::SetMessageBoxService(this); }
  ~SilentMessageBoxes() override { platform::SetMessageBoxService(nullptr); }
  SilentMessageBoxes(const SilentMessageBoxes&) = delete;
  SilentMessageBoxes& operator=(const SilentMessageBoxes&) = delete;

  int Show(const std::string&, const std::string&, unsigned) override {
    ++shown;
    return platform::kIdOk;
  }

  unsigned shown = 0;
};

}  // namespace fuzzsupport
