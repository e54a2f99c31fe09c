// A run with the real paper updater: one CPaperUpdater per run, finished at
// the latest when it goes out of scope.
#include "execute/execute_sequence.h"
#include "package/paper_package.h"
#include "text/sjis.h"
#include "update/paper_updater.h"

namespace execute {
namespace {

class PaperUpdaterSteps : public UpdateSteps {
 public:
  explicit PaperUpdaterSteps(update::ErrorReportSink& sink) : updater_(&sink) {}
  void DescribeRun(update::HistoryRun run) { updater_.DescribeRun(std::move(run)); }
  update::BeginResult Begin(const std::string& paperFolder) override { return updater_.Begin(paperFolder); }
  update::UpdateResult SetSourceSubfolders(const std::string& first, const std::string& second) override {
    return updater_.SetSourceSubfolders(first, second);
  }
  PaperResult Apply(const std::string& definitionPath, const std::string& targetFileName) override {
    return updater_.Apply(definitionPath, targetFileName);
  }
  update::UpdateResult Finish() override { return updater_.Finish(); }

 private:
  update::CPaperUpdater updater_;
};

}  // namespace

update::UpdateResult RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                                        const std::string& paperFolder, ExecuteObserver& observer) {
  PaperUpdaterSteps updater(observer);
  // The run's history entry names the package it applied.
  update::HistoryRun run;
  run.kind = update::HistoryRun::Kind::kPackage;
  run.package = text::SplitPath(package.PackagePath()).name;
  if (const platform::Expected<platform::FileDigest> digest = package.ContentDigest()) run.packageDigest = digest->sha;
  updater.DescribeRun(std::move(run));
  return RunExecuteSequence(package, entries, paperFolder, updater, observer);
}

}  // namespace execute
