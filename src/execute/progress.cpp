#include "execute/progress.h"

namespace execute {

double ProgressStep(int rowCount) {
  if (rowCount <= 0) return 0.0;
  return static_cast<double>(kProgressForPapers / rowCount);
}

int ProgressAfterPaper(double step, int n) {
  return static_cast<int>(step * n) + kProgressExtracted;
}

}  // namespace execute
