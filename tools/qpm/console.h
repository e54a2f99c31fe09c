#pragma once
// qpm's output: texts of the system (code page 932) converted for the
// console, JSON in UTF-8, messages on stderr, and a progress line on stderr
// when it is a terminal.
#include <ctime>
#include <string>

#include <nlohmann/json.hpp>

namespace qpm {

void PrintLine(const std::string& cp932);
void PrintError(const std::string& cp932);
void PrintJson(const nlohmann::json& json);
// A JSON string from a code page 932 text.
nlohmann::json JsonText(const std::string& cp932);

// One line on stderr that shows how far a long command has come (paper k of
// n, its product number, the time since the command started), redrawn in
// place and wiped when the command ends. Drawn only when stderr is a
// terminal and --quiet was not given.
class ProgressLine {
 public:
  ProgressLine(const std::string& label, bool quiet);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  // k counts from 1.
  void ShowPaper(size_t k, size_t n, const std::string& productCp932);
  void ShowText(const std::string& cp932);
  // Wipes the line; the next Show draws it again.
  void Clear();

 private:
  void Draw(const std::string& text);

  std::string label_;
  bool enabled_;
  std::time_t start_;  // <chrono> has texts code page 932 cannot hold
  size_t drawnWidth_ = 0;  // bytes of the line on screen, 0 when none is
};

// Installs itself as the message-box service for qpm's lifetime: a message
// the program would show in a box goes to stderr, and nothing waits for an
// answer (OK-only boxes answer OK, every other box Cancel).
class ConsoleMessageBoxes;
void InstallConsoleMessageBoxes();

}  // namespace qpm
