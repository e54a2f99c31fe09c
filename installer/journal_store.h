#pragma once
// Where the journal of the installing user's file-type registration is kept
// between the install and the removal: the value "FileTypeRegistration" of
// the key "SOFTWARE\Quillmark\Paper Helper" under that user's
// HKEY_CURRENT_USER. (The entries every user shares are the package's own
// registry rows, which Windows Installer removes itself.)
#include <optional>

#include "registration_journal.h"

namespace setup {

bool SaveJournal(const Journal& journal);
// Nothing when none is kept there (or it cannot be read).
std::optional<Journal> LoadJournal();
// Deletes the value, and the key once it is empty.
void DeleteJournal();

}  // namespace setup
