#include "execute/dialog_state.h"

namespace execute {

ButtonStates ButtonStatesFor(DialogState state) {
  switch (state) {
    case DialogState::kReady:
      return {kExecuteText, true, true, true, true};
    case DialogState::kReadyEmpty:
      return {kExecuteText, false, false, true, true};
    case DialogState::kUnopenable:
      return {kExecuteText, false, false, false, true};
    case DialogState::kRunning:
      return {kRunningText, false, false, false, false};
    case DialogState::kDone:
      return {kCloseText, true, false, false, false};
  }
  return {};
}

ExecuteAction ActionForExecuteText(const std::string& buttonText) {
  if (buttonText == kExecuteText) return ExecuteAction::kRun;
  if (buttonText == kCloseText) return ExecuteAction::kClose;
  return ExecuteAction::kNothing;
}

}  // namespace execute
