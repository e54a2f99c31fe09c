#include "console.h"

#include <cstdio>
#include <iostream>

#include "platform/message_box.h"
#include "platform/text_conversion.h"
#include "platform/win_constants.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace qpm {

class ConsoleMessageBoxes : public platform::MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    PrintError(caption + ": " + text);
    return (type & platform::kMbButtonMask) == platform::kMbOk ? platform::kIdOk : platform::kIdCancel;
  }
};

void InstallConsoleMessageBoxes() {
  static ConsoleMessageBoxes service;
  platform::SetMessageBoxService(&service);
}

void PrintLine(const std::string& cp932) { std::cout << platform::Cp932ToConsole(cp932) << '\n'; }

void PrintError(const std::string& cp932) {
  std::cout.flush();
  std::cerr << platform::Cp932ToConsole(cp932) << std::endl;
}

void PrintJson(const nlohmann::json& json) { std::cout << json.dump(2) << '\n'; }

nlohmann::json JsonText(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

ProgressBar::ProgressBar(const std::string& label) : label_(label), enabled_(isatty(fileno(stderr)) != 0) {}

ProgressBar::~ProgressBar() {
  if (enabled_ && shown_ >= 0) std::fprintf(stderr, "\n");
}

void ProgressBar::Show(int percent) {
  if (!enabled_ || percent == shown_) return;
  shown_ = percent;
  constexpr int kWidth = 40;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d%%", label_.c_str(), filled, "########################################",
               kWidth - filled, "", percent);
  std::fflush(stderr);
}

}  // namespace qpm
