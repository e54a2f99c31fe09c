#pragma once
// What qpm apply learns while the engine runs: each row's answer, what
// became of each package member, each attachment or preview file that could
// not be copied, the last error the run logged; and the progress line.
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "execute/execute_sequence.h"

namespace qpm {

using RowResults = std::vector<std::optional<execute::PaperResult>>;

class ApplyObserver : public execute::ExecuteObserver {
 public:
  ApplyObserver(std::vector<std::string> products, ProgressLine& line)
      : products_(std::move(products)), results_(products_.size()), line_(line) {}
  void ProgressChanged(int position) override;
  void PaperStarting(int row) override;
  void RowResult(int row, execute::PaperResult result) override;
  void MembersExtracted(const package::ExtractionResult& extraction) override { extraction_ = extraction; }
  void ErrorReported(const update::ErrorReport& report) override { lastReport_ = report; }
  void FileNotCopied(const paperfiles::UncopiedFile& file) override { uncopied_.push_back(file); }

  // Nothing for a row that got no result (the run stopped before it).
  const RowResults& Results() const { return results_; }
  // Each item's members, in the package's item order.
  const package::ExtractionResult& Extraction() const { return extraction_; }
  // The run's last report: the one its log holds at the end.
  const std::optional<update::ErrorReport>& LastReport() const { return lastReport_; }
  const std::vector<paperfiles::UncopiedFile>& Uncopied() const { return uncopied_; }

 private:
  std::vector<std::string> products_;
  RowResults results_;
  package::ExtractionResult extraction_;
  std::optional<update::ErrorReport> lastReport_;
  std::vector<paperfiles::UncopiedFile> uncopied_;
  ProgressLine& line_;
};

}  // namespace qpm
