#pragma once
// Rewriting a user file in place, for a paper folder that lets its files be
// changed but refuses new files in it (a common access rule on shared
// installations), where a replacement cannot be made beside the file.
//
// Before the file is touched, its old bytes go into a journal in the user's
// private journal folder (in the temporary folder), flushed, with the file's
// full path named inside and a closing line that marks the journal whole.
// Then the new content is written over the file, cut to its length and
// flushed, and the journal is emptied and deleted. A run killed in between
// leaves a whole journal: the next run of the same user puts the old bytes
// back before it reads anything, so the file is again as it was before.
// A journal cut short means the file was never touched; it is just deleted.
#include <optional>
#include <string>

#include "platform/expected.h"

namespace paperfiles {

// The user's private journal folder, ending with a backslash (made when
// missing, with create); nullopt when there is none fit for it.
std::optional<std::string> JournalFolder(bool create);

// Writes the bytes of content (a closed, flushed file) over target, which
// must exist, journaled as above. On failure the target holds its old bytes
// again, or, when even that fails, its journal stays for the next run.
platform::Status RewriteInPlace(const std::string& content, const std::string& target);

// Puts back the old bytes of every whole journal whose file lies in this
// folder and that no running program holds, then deletes the journal. A
// journal that cannot be put back stays for a later run.
void RestoreInterruptedRewrites(const std::string& paperFolder);

// Removes the scratch copies of new content (see ReplacementFile) that a
// killed run left in the journal folder, and the folder when it is empty.
void RemoveJournalLeftovers();
// Removes the journal folder when nothing is left in it.
void RemoveEmptyJournalFolder();

// Prefix of the scratch copies that ReplacementFile makes in the journal
// folder.
inline constexpr char kScratchPrefix[] = "qpn";

}  // namespace paperfiles
