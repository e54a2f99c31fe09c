#pragma once
// The progress bar of an update run, 0 to 100: 1 when the run starts, 10 once
// the members are extracted, then one step per applied paper, 100 at the end.
namespace execute {

inline constexpr int kProgressStart = 1;
inline constexpr int kProgressExtracted = 10;
inline constexpr int kProgressEnd = 100;
// The part of the bar shared out between the papers.
inline constexpr int kProgressForPapers = 80;

// Progress units per paper: 80 divided by the number of rows in integer
// arithmetic (the remainder is dropped), held as a double. No rows: 0.
double ProgressStep(int rowCount);

// The position after the n-th paper (counted from 1): the integer part of
// step times n, plus 10.
int ProgressAfterPaper(double step, int n);

}  // namespace execute
