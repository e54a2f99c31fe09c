#pragma once
// The last boundary of each program, where a failed allocation that no step
// answered ends: VURIDEDE.EXE's entry and its dialog procedure (Windows'
// own frames lie between the two, and an exception must not cross them),
// and qpm's main. The steps answer every failure they can: the updater logs
// its memory codes (2001 to 2016), the extraction shows "メモリが不足して
// います。". One that slips past them has stopped a step part way, as a kill
// would: the updater lets the paper folder stand as it is, its run record
// naming what the run may have replaced, and the next run finishes the job
// (update/paper_updater.h). Here the user is told, with the extraction's
// memory message, and the program ends.
#include <new>

namespace execute {

// The exit code of a program that ends at this boundary.
inline constexpr int kOutOfMemoryExitCode = 1;

// Shows the memory message through the application-name message box, with
// the stop icon.
void TellOutOfMemory();

// Runs body: false when a failed allocation reached this boundary (the user
// has been told, and the caller ends the program), else true.
template <typename Body>
bool RunWithinMemoryBoundary(Body&& body) {
  try {
    body();
    return true;
  } catch (const std::bad_alloc&) {
    TellOutOfMemory();
    return false;
  }
}

}  // namespace execute
