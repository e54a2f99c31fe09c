#pragma once
// qpm's output: texts of the system (code page 932) converted for the
// console, JSON in UTF-8, messages on stderr, and a progress bar on stderr
// when it is a terminal.
#include <string>

#include <nlohmann/json.hpp>

namespace qpm {

void PrintLine(const std::string& cp932);
void PrintError(const std::string& cp932);
void PrintJson(const nlohmann::json& json);
// A JSON string from a code page 932 text.
nlohmann::json JsonText(const std::string& cp932);

// A one-line bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
 public:
  explicit ProgressBar(const std::string& label);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  void Show(int percent);

 private:
  std::string label_;
  bool enabled_;
  int shown_ = -1;
};

// Installs itself as the message-box service for qpm's lifetime: a message
// the program would show in a box goes to stderr, and nothing waits for an
// answer (OK-only boxes answer OK, every other box Cancel).
class ConsoleMessageBoxes;
void InstallConsoleMessageBoxes();

}  // namespace qpm
