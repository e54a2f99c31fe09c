#pragma once
// What the suites check of a paper folder's history: taking every run back
// must give the paper folder as it was before them.
#include <string>

namespace testsupport {

// Takes back every entry of the folder's history, newest first, one undo
// each: "" when each went through and the history is then empty, else
// what went wrong.
std::string UndoEveryRun(const std::string& paperFolder);

}  // namespace testsupport
