#pragma once
// What qpm inspect shows of the system's files, as a JSON tree (texts in
// UTF-8): header fields and stamps, package items and members, maker-file
// records, index makers/categories/files/papers, definition body fields.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "command_error.h"
#include "paperfiles/index_records.h"

namespace qpm {

// nullopt with the error when the file is not one of the system's or cannot
// be read (codes: those of CheckInputFile, unknown_kind, damaged). A package
// cut short is summarised as far as its records go, with the error cut.
std::optional<nlohmann::json> SummariseFile(const std::string& path, std::optional<CommandError>& error);

// A maker file's summary as the update engine builds it for the index.
nlohmann::json PaperEntriesJson(const std::vector<std::unique_ptr<paperfiles::CPaperEntry>>& papers);
std::string VersionText(const paperfiles::VersionStamp& stamp);

}  // namespace qpm
