#include "execute/execute_sequence.h"

#include "execute/paper_list.h"
#include "execute/progress.h"
#include "package/paper_package.h"
#include "text/sjis.h"
#include "update/paper_updater.h"

namespace execute {

int RunUpdate(UpdateSteps& updater, const package::PaperList& entries, const std::vector<bool>& extracted,
              const std::string& paperFolder, double progressStep, ExecuteObserver& observer) {
  observer.UpdateStarting();
  if (updater.Begin(paperFolder) != update::CPaperUpdater::kReady) {
    observer.UpdateEnded();
    return 0;
  }
  updater.SetSourceSubfolders(std::string(), std::string());

  int n = 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const package::CPaperListEntry& entry = *entries[i];
    if (entry.included == 0) continue;
    const bool wasExtracted = i < extracted.size() && extracted[i];
    observer.PaperStarting(n - 1);
    const int result = wasExtracted ? updater.Apply(entry.memberPath, entry.targetFileName) : 0;
    observer.RowResult(n - 1, result);
    observer.ProgressChanged(ProgressAfterPaper(progressStep, n));
    ++n;
  }

  const int result = updater.Finish();
  observer.ProgressChanged(kProgressEnd);
  observer.UpdateEnded();
  return result;
}

std::vector<bool> FindExtractedEntries(const std::vector<std::string>& pathsBefore,
                                       const package::PaperList& entries, const std::string& workFolder) {
  std::vector<bool> extracted(entries.size(), false);
  if (workFolder.empty()) return extracted;
  for (size_t i = 0; i < entries.size() && i < pathsBefore.size(); ++i) {
    const std::string& path = entries[i]->memberPath;
    if (path == pathsBefore[i] || path.size() <= workFolder.size()) continue;
    if (path.compare(0, workFolder.size(), workFolder) != 0) continue;
    extracted[i] = text::IsPlainFileName(std::string_view(path).substr(workFolder.size()));
  }
  return extracted;
}

int RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                       const std::string& paperFolder, UpdateSteps& updater, ExecuteObserver& observer) {
  observer.ProgressChanged(kProgressStart);
  observer.RunStarted();
  const double step = ProgressStep(CountRows(entries));

  std::vector<std::string> pathsBefore;
  pathsBefore.reserve(entries.size());
  for (const auto& entry : entries) pathsBefore.push_back(entry->memberPath);
  // A member that fails to extract has shown its own message; its paper
  // fails below, the others go on.
  package.ExtractMembers(&entries);
  const std::vector<bool> extracted =
      FindExtractedEntries(pathsBefore, entries, package.WorkFolder().value_or(std::string()));
  observer.ProgressChanged(kProgressExtracted);

  return RunUpdate(updater, entries, extracted, paperFolder, step, observer);
}

}  // namespace execute
