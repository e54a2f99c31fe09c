#pragma once
// Clearing the read-only attribute of the installed paper files, so that the
// update can rewrite them: the maker files of the paper folder and the
// pictures of its "emf" and "jpg" sub-folders.
#include <string>

namespace env {

// Clears the maker files ("qpl"), then "emf\*.emf", then "jpg\*.jpg". A failed
// attribute write ends the whole step silently; an empty folder does nothing.
void ClearPaperReadOnly(const std::string& paperFolder);

// Clears every plain file folder\*.ext. A missing folder does nothing. A failed
// attribute write throws platform::FileError.
void ClearReadOnlyByExtension(const std::string& folder, const std::string& extension);

// Removes the read-only attribute (hidden, system and archive stay) and writes
// the time stamps back unchanged. kNotCleared when the file's status cannot
// be read; a failed write throws platform::FileError.
enum class [[nodiscard]] ClearResult { kNotCleared = 0, kCleared = 1 };
ClearResult ClearReadOnly(const std::string& path);

}  // namespace env
