#pragma once
// Clearing the read-only attribute of the installed paper files, so that the
// update can rewrite them: the maker files of the paper folder and the
// pictures of its "emf" and "jpg" sub-folders.
#include <string>

#include "platform/expected.h"

namespace env {

// Clears the maker files ("qpl"), then "emf\*.emf", then "jpg\*.jpg". A failed
// attribute write ends the whole step silently; an empty folder does nothing.
void ClearPaperReadOnly(const std::string& paperFolder);

// Clears every plain file folder\*.ext. A missing folder does nothing. Stops
// at the first failed attribute write, and answers it.
platform::Status ClearReadOnlyByExtension(const std::string& folder, const std::string& extension);

// Removes the read-only attribute (hidden, system and archive stay) and writes
// the time stamps back unchanged. kNotCleared when the file's status cannot
// be read; a failure when a write fails.
enum class ClearResult { kNotCleared = 0, kCleared = 1 };
platform::Expected<ClearResult> ClearReadOnly(const std::string& path);

}  // namespace env
