#pragma once
// What ends a command short of its own output: a short code for scripts and a
// message for people. Every command prints it the same way: the message on
// stderr, or with --json one document {"ok": false, "error": {...}} on stdout.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qpm {

struct CommandError {
  std::string code;     // snake_case, one of those README lists
  std::string message;  // code page 932
};

// {"code", "message"}, or null for none.
nlohmann::json ErrorJson(const std::optional<CommandError>& error);

// The error in the command's form: the message on stderr, or the JSON
// document {"ok": false, "error": ...} (plus extra's keys) on stdout.
void PrintFailure(const CommandError& error, bool json, nlohmann::json extra = nlohmann::json::object());

}  // namespace qpm
