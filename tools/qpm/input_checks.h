#pragma once
// The paths a command is given, looked at before it reads them, so that each
// bad one is named for what it is: missing, a folder where a file is wanted
// (or the reverse), empty, held by another program, or not readable.
#include <optional>
#include <string>

#include "command_error.h"

namespace qpm {

// A file to read (system form): nullopt when it can be read and holds
// something. Codes: missing, not_a_file, unreadable, held, empty.
std::optional<CommandError> CheckInputFile(const std::string& path);

// A folder to work in: nullopt when it is one. Codes: missing, not_a_folder.
std::optional<CommandError> CheckFolder(const std::string& path);

// "cannot read PATH: REASON" with the system's own words for the error, and
// the code it falls under (held for a file another program holds).
CommandError ReadError(const std::string& path, uint32_t systemError);

}  // namespace qpm
