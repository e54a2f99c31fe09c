#pragma once
// Doubles for the pre-flight tests: a paper-manager library that reports a
// chosen version, and message boxes that run an action when they appear (the
// user closing the host before choosing Retry).
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "env/paper_dll.h"
#include "platform/library.h"
#include "support/scripted_message_boxes.h"

namespace testsupport {

class FakePaperDll : public platform::LibraryService {
 public:
  FakePaperDll() { platform::SetLibraryService(this); }
  ~FakePaperDll() override { platform::SetLibraryService(nullptr); }
  FakePaperDll(const FakePaperDll&) = delete;
  FakePaperDll& operator=(const FakePaperDll&) = delete;

  platform::LibraryHandle Load(const std::string& name) override {
    loadedNames.push_back(name);
    return present ? this : nullptr;
  }
  platform::ProcAddress GetProc(platform::LibraryHandle library, const std::string& name) override {
    if (library != this || !hasExport || name != "QMPL_GetQPLVersion") return nullptr;
    return reinterpret_cast<platform::ProcAddress>(&Report);
  }
  void Free(platform::LibraryHandle library) override {
    if (library == this) ++frees;
  }

  static void SetVersion(unsigned short major, unsigned char minor) {
    Major() = major;
    Minor() = minor;
  }

  bool present = true;
  bool hasExport = true;
  std::vector<std::string> loadedNames;
  int frees = 0;

 private:
  static unsigned short& Major() {
    static unsigned short value = 1;
    return value;
  }
  static unsigned char& Minor() {
    static unsigned char value = 1;
    return value;
  }
  static int QMPL_CALL Report(unsigned short* major, unsigned char* minor) {
    *major = Major();
    *minor = Minor();
    return 1;
  }
};

// Scripted answers; before answering the nth box (1-based) runs its action.
class MessageBoxesWithActions : public testsupport::ScriptedMessageBoxes {
 public:
  explicit MessageBoxesWithActions(std::deque<int> answers) : ScriptedMessageBoxes(std::move(answers)) {}
  void OnBox(size_t n, std::function<void()> action) { actions_.push_back({n, std::move(action)}); }
  int Show(const std::string& text, const std::string& caption, unsigned type) override {
    const int answer = ScriptedMessageBoxes::Show(text, caption, type);
    for (auto& [n, action] : actions_)
      if (n == Calls().size()) action();
    return answer;
  }

 private:
  std::vector<std::pair<size_t, std::function<void()>>> actions_;
};

}  // namespace testsupport
