#pragma once
// The shapes of qpm's JSON documents, written in README in a small notation,
// and a check of a document against one of them:
//
//   name = {"key": type, "optional"?: type, ...}   an object: these keys and no
//                                                   others (a last "..." allows others)
//   [type]                     an array of values of the type
//   a | b                      either
//   string integer boolean null object any      the JSON types; object is any object
//   "text" true false          exactly that value
//   name                       the shape defined under that name
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qpmtest {

struct Shape;
using ShapePointer = std::shared_ptr<const Shape>;

class JsonShapes {
 public:
  // Reads the definitions; throws std::runtime_error, naming the place, for
  // text that is not the notation.
  explicit JsonShapes(const std::string& text);

  // Where the document does not have the named shape ("" when it does).
  std::string Mismatch(const nlohmann::json& document, const std::string& shape) const;
  bool Has(const std::string& shape) const { return definitions_.count(shape) != 0; }

 private:
  std::string Check(const nlohmann::json& value, const Shape& shape, const std::string& where, int depth) const;

  std::map<std::string, ShapePointer> definitions_;
};

// The notation between the README lines "<!-- qpm-json-shapes -->" and the
// end of the fenced block that follows it.
std::string ShapesInReadme(const std::string& readme);

}  // namespace qpmtest
