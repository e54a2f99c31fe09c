// A run with the real paper updater: one CPaperUpdater per run, finished at
// the latest when it goes out of scope.
#include "execute/execute_sequence.h"
#include "update/paper_updater.h"

namespace execute {
namespace {

class PaperUpdaterSteps : public UpdateSteps {
 public:
  int Begin(const std::string& paperFolder) override { return updater_.Begin(paperFolder); }
  int SetSourceSubfolders(const std::string& first, const std::string& second) override {
    return updater_.SetSourceSubfolders(first, second);
  }
  int Apply(const std::string& definitionPath, const std::string& targetFileName) override {
    return updater_.Apply(definitionPath, targetFileName);
  }
  int Finish() override { return updater_.Finish(); }

 private:
  update::CPaperUpdater updater_;
};

}  // namespace

int RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                       const std::string& paperFolder, ExecuteObserver& observer) {
  PaperUpdaterSteps updater;
  return RunExecuteSequence(package, entries, paperFolder, updater, observer);
}

}  // namespace execute
