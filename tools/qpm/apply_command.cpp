// qpm apply PACKAGE --paper-folder DIR [--exclude PRODUCT]... [--json]: the
// update, exactly as the dialog's execute command runs it.
#include <algorithm>

#include "commands.h"
#include "console.h"
#include "env/preflight.h"
#include "env/startup_checks.h"
#include "execute/execute_sequence.h"
#include "execute/paper_list.h"
#include "package_access.h"
#include "platform/text_conversion.h"

namespace qpm {
namespace {

class ApplyObserver : public execute::ExecuteObserver {
 public:
  explicit ApplyObserver(size_t rows) : results_(rows, -1), bar_("apply") {}
  void ProgressChanged(int position) override { bar_.Show(position); }
  void RowResult(int row, int result) override {
    if (row >= 0 && static_cast<size_t>(row) < results_.size()) results_[static_cast<size_t>(row)] = result;
  }
  // -1 for a row that got no result (the run stopped before it).
  const std::vector<int>& Results() const { return results_; }

 private:
  std::vector<int> results_;
  ProgressBar bar_;
};

// The paper folder from the registry, after the checks the program runs at
// start-up (they never wait: a box that would ask is answered Cancel).
bool PaperFolderFromInstallation(std::string& paperFolder) {
#ifdef _WIN32
  return env::RunStartupChecks(paperFolder) != 0;
#else
  (void)paperFolder;
  PrintError("--paper-folder is required on this system");
  return false;
#endif
}

}  // namespace

void DefineApplyCommand(CLI::App& command, int& exitCode) {
  auto packagePath = std::make_shared<std::string>();
  auto paperFolder = std::make_shared<std::string>();
  auto excluded = std::make_shared<std::vector<std::string>>();
  auto json = std::make_shared<bool>(false);
  command.add_option("PACKAGE", *packagePath, "the package (.qpm)")->required();
  command.add_option("--paper-folder", *paperFolder,
                      "the paper folder (default on Windows: the installed one, from the registry)");
  command.add_option("--exclude", *excluded, "leave out the paper with this product number (repeatable)");
  command.add_flag("--json", *json, "print JSON");
  command.callback([&exitCode, packagePath, paperFolder, excluded, json] {
    exitCode = 1;
    std::string folder = platform::ArgumentToCp932(*paperFolder);
    if (folder.empty()) {
      if (!PaperFolderFromInstallation(folder)) return;
    } else {
#ifdef _WIN32
      // The same in-use checks as the execute command, answered Cancel.
      if (!env::CheckHostNotRunning() || !env::CheckPaperDllNotInUse()) return;
#endif
    }
    OpenedPackage opened = OpenPackage(platform::ArgumentToCp932(*packagePath));
    if (!opened.package) return;
    for (const auto& entry : opened.entries) {
      for (const std::string& product : *excluded)
        if (entry->productNumber == platform::ArgumentToCp932(product)) entry->included = 0;
    }
    const size_t rows = static_cast<size_t>(
        std::count_if(opened.entries.begin(), opened.entries.end(), [](const auto& e) { return e->included != 0; }));
    int result = 0;
    std::vector<int> results;
    {
      ApplyObserver observer(rows);
      result = execute::RunExecuteSequence(*opened.package, opened.entries, folder, observer);
      results = observer.Results();
    }
    const std::string message = execute::FinalMessageText(result);
    nlohmann::json papers = nlohmann::json::array();
    size_t row = 0;
    for (const auto& entry : opened.entries) {
      if (!entry->included) continue;
      const int r = row < results.size() ? results[row] : -1;
      ++row;
      if (*json) {
        papers.push_back({{"product", JsonText(entry->productNumber)},
                          {"target", JsonText(entry->targetFileName)},
                          {"result", r < 0 ? nlohmann::json() : nlohmann::json(r)}});
      } else {
        PrintLine(entry->productNumber + "\t" + execute::RowResultText(r).value_or(""));
      }
    }
    if (*json)
      PrintJson({{"papers", papers}, {"ok", result != 0}, {"message", JsonText(message)}});
    else
      PrintLine(message);
    opened.package->Close();
    exitCode = result ? 0 : 1;
  });
}

}  // namespace qpm
