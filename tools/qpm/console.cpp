#include "console.h"

#include <cstdio>
#include <iostream>

#include "platform/console.h"
#include "platform/message_box.h"
#include "platform/text_conversion.h"
#include "platform/win_constants.h"

namespace qpm {

class ConsoleMessageBoxes : public platform::MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    PrintError(caption + ": " + text);
    return (type & platform::kMbButtonMask) == platform::kMbOk ? platform::kIdOk : platform::kIdCancel;
  }
};

namespace {

ConsoleMessageBoxes& MessageBoxes() {
  static ConsoleMessageBoxes service;
  return service;
}

// The progress line on screen, wiped before any other output so that the
// two never share a line.
ProgressLine* activeLine = nullptr;

void ClearProgress() {
  if (activeLine) activeLine->Clear();
}

}  // namespace

void InstallConsoleMessageBoxes() { platform::SetMessageBoxService(&MessageBoxes()); }

void PrintLine(const std::string& cp932) {
  ClearProgress();
  std::cout << platform::Cp932ToConsole(cp932) << '\n';
}

void PrintError(const std::string& cp932) {
  ClearProgress();
  std::cout.flush();
  std::cerr << platform::Cp932ToConsole(cp932) << std::endl;
}

void PrintJson(const nlohmann::json& json) {
  ClearProgress();
  std::cout << json.dump(2) << '\n';
}

nlohmann::json JsonText(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

ProgressLine::ProgressLine(const std::string& label, bool quiet)
    : label_(label), enabled_(!quiet && platform::StandardErrorIsTerminal()), start_(std::time(nullptr)) {
  if (enabled_) activeLine = this;
}

ProgressLine::~ProgressLine() {
  Clear();
  if (activeLine == this) activeLine = nullptr;
}

void ProgressLine::ShowPaper(size_t k, size_t n, const std::string& productCp932) {
  ShowText("paper " + std::to_string(k) + " of " + std::to_string(n) + "  " + productCp932);
}

void ProgressLine::ShowText(const std::string& cp932) {
  if (!enabled_) return;
  const long long seconds = static_cast<long long>(std::difftime(std::time(nullptr), start_));
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%lld:%02lld", seconds / 60, seconds % 60);
  Draw(label_ + ": " + platform::Cp932ToConsole(cp932) + "  " + elapsed);
}

void ProgressLine::Clear() {
  if (!enabled_ || drawnWidth_ == 0) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(drawnWidth_), "");
  std::fflush(stderr);
  drawnWidth_ = 0;
}

void ProgressLine::Draw(const std::string& text) {
  // Spaces cover what is left of a longer line drawn before.
  const size_t pad = drawnWidth_ > text.size() ? drawnWidth_ - text.size() : 0;
  std::fprintf(stderr, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
  std::fflush(stderr);
  drawnWidth_ = text.size() + pad;
}

}  // namespace qpm
