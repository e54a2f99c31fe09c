#pragma once
// The error and remedy texts of the update engine's error codes. Codes that
// share a row share both texts; a code outside the table has none.
#include <optional>
#include <string_view>

namespace update {

struct ErrorTexts {
  std::string_view error;
  std::string_view remedy;  // every row has one
};

class ErrorTextTable {
 public:
  // The texts for a code, or nullopt for a code the table does not know.
  static std::optional<ErrorTexts> Find(int code);
};

}  // namespace update
