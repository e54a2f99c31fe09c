#include "apply_observer.h"

#include "execute/progress.h"

namespace qpm {

void ApplyObserver::ProgressChanged(int position) {
  if (position == execute::kProgressStart) line_.ShowText("extracting " + std::to_string(products_.size()) + " papers");
}

void ApplyObserver::PaperStarting(int row) {
  if (row >= 0 && static_cast<size_t>(row) < products_.size())
    line_.ShowPaper(static_cast<size_t>(row) + 1, products_.size(), products_[static_cast<size_t>(row)]);
}

void ApplyObserver::RowResult(int row, execute::PaperResult result) {
  if (row >= 0 && static_cast<size_t>(row) < results_.size()) results_[static_cast<size_t>(row)] = result;
}

}  // namespace qpm
