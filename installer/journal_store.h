#pragma once
// Where the journals of the file-type registration are kept between the
// install and the removal: the value "FileTypeRegistration" of the key
// "SOFTWARE\Quillmark\Paper Helper", under HKEY_LOCAL_MACHINE for the entries
// every user shares (HKEY_CLASSES_ROOT) and under HKEY_CURRENT_USER for the
// installing user's own.
#include <optional>

#include "registration_journal.h"

namespace setup {

bool SaveJournal(HKEY storeRoot, const Journal& journal);
// Nothing when none is kept there (or it cannot be read).
std::optional<Journal> LoadJournal(HKEY storeRoot);
// Deletes the value, and the key once it is empty.
void DeleteJournal(HKEY storeRoot);

}  // namespace setup
