#pragma once
// What qpm inspect shows of the system's files, as a JSON tree (texts in
// UTF-8): header fields and stamps, package items and members, maker-file
// records, index makers/categories/files/papers, definition body fields.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "paperfiles/index_records.h"

namespace qpm {

// nullopt with a reason when the file is not one of the system's or cannot
// be read.
std::optional<nlohmann::json> SummariseFile(const std::string& path, std::string& error);

// A maker file's summary as the update engine builds it for the index.
nlohmann::json PaperEntriesJson(const std::vector<std::unique_ptr<paperfiles::CPaperEntry>>& papers);
std::string VersionText(const paperfiles::VersionStamp& stamp);

}  // namespace qpm
