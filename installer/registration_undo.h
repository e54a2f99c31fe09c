#pragma once
// Takes back what a journal records: a value the registration added is
// deleted, a value it replaced gets its old contents back, and a key it
// created is deleted once nothing is left in it. A value that no longer holds
// what the registration wrote has been changed by someone else since, and is
// left as it is.
#include "registration_journal.h"

namespace setup {

struct UndoCounts {
  int deleted = 0;   // values the registration had added
  int restored = 0;  // values given back their old contents
  int left = 0;      // values changed since, left alone
  int keysDeleted = 0;
};

UndoCounts Undo(const Journal& journal);

}  // namespace setup
