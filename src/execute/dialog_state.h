#pragma once
// The states of the main dialog and what each one enables. The execute
// button's text carries the state: "実行(&E)" ready, "実行中..." running,
// "終了" done.
#include <string>

namespace execute {

enum class DialogState {
  kReady,       // a package is open and the list has rows
  kReadyEmpty,  // a package is open but every paper was taken off the list
  kUnopenable,  // the package could not be opened or read
  kRunning,     // the update is running
  kDone,        // the update has run; the execute button now closes
};

struct ButtonStates {
  std::string executeText;
  bool execute = false;
  bool del = false;
  bool restore = false;
  bool cancel = false;
};

ButtonStates ButtonStatesFor(DialogState state);

inline constexpr char kExecuteText[] = "実行(&E)";
inline constexpr char kRunningText[] = "実行中...";
inline constexpr char kCloseText[] = "終了";

// What a press of the execute button does, decided by the text it showed
// when it was pressed.
enum class ExecuteAction { kRun, kClose, kNothing };
ExecuteAction ActionForExecuteText(const std::string& buttonText);

}  // namespace execute
