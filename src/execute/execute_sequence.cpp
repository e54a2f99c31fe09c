#include "execute/execute_sequence.h"

#include "execute/paper_list.h"
#include "execute/progress.h"
#include "package/paper_package.h"

namespace execute {

update::UpdateResult RunUpdate(UpdateSteps& updater, const package::PaperList& entries,
                               const std::vector<bool>& extracted, const std::string& paperFolder,
                               double progressStep, ExecuteObserver& observer) {
  observer.UpdateStarting();
  if (updater.Begin(paperFolder) != update::BeginResult::kReady) {
    observer.UpdateEnded();
    return update::UpdateResult::kFailed;
  }
  // A failure is reported, and Finish answers it.
  (void)updater.SetSourceSubfolders(std::string(), std::string());

  int n = 1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const package::CPaperListEntry& entry = *entries[i];
    if (entry.included == 0) continue;
    const bool wasExtracted = i < extracted.size() && extracted[i];
    observer.PaperStarting(n - 1);
    const PaperResult result =
        wasExtracted ? updater.Apply(entry.memberPath, entry.targetFileName) : PaperResult::kAddFailed;
    observer.RowResult(n - 1, result);
    observer.ProgressChanged(ProgressAfterPaper(progressStep, n));
    ++n;
  }

  const update::UpdateResult result = updater.Finish();
  observer.ProgressChanged(kProgressEnd);
  observer.UpdateEnded();
  return result;
}

update::UpdateResult RunExecuteSequence(package::CPaperPackage& package, package::PaperList& entries,
                                        const std::string& paperFolder, UpdateSteps& updater,
                                        ExecuteObserver& observer) {
  observer.ProgressChanged(kProgressStart);
  observer.RunStarted();
  const double step = ProgressStep(CountRows(entries));

  // A member that fails to extract has shown its own message; its paper
  // fails below, the others go on.
  const package::ExtractionResult extraction =
      package.ExtractMembers(&entries, [&observer](uint64_t bytesSoFar) { observer.MemberExpanding(bytesSoFar); });
  observer.MembersExtracted(extraction);
  observer.ProgressChanged(kProgressExtracted);

  return RunUpdate(updater, entries, extraction.ExtractedEntries(entries.size()), paperFolder, step, observer);
}

}  // namespace execute
