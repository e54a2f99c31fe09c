#pragma once
// What this process may change, asked without changing anything, and a copy
// made to refuse the same: a dry run works on a private copy of a paper
// folder, and the copy must turn the run away wherever the original would.
#include <string>

#include "platform/expected.h"

namespace platform {

// Whether this process may write the file, or make, rename and delete
// entries in the folder, by the system's rules for this user as they stand
// now: permissions and access lists, a read-only mount, the read-only
// attribute (which the file class honours even for root). Nothing is opened
// for writing and nothing is changed. A missing path answers false.
bool MayWrite(const std::string& path);

// Makes a file or folder of this user's own refuse writes, as MayWrite would
// then answer: on Linux its write permissions go; on Windows a file gets the
// read-only attribute and a folder an entry that denies this user adding or
// deleting entries in it. AllowWrites takes that back again (for removing
// the copy). Root, on Linux, is refused only where the file class refuses
// it: a read-only file.
Status RefuseWrites(const std::string& path);
Status AllowWrites(const std::string& path);

}  // namespace platform
