#include "json_shape.h"

#include <cctype>
#include <stdexcept>

namespace qpmtest {

struct Shape {
  enum class Kind { kType, kLiteral, kArray, kObject, kUnion, kName };
  Kind kind = Kind::kType;
  std::string text;  // the type, or the defined name
  nlohmann::json literal;
  std::vector<ShapePointer> parts;  // the array's element, the union's alternatives
  struct Field {
    std::string key;
    bool optional = false;
    ShapePointer shape;
  };
  std::vector<Field> fields;
  bool open = false;  // the object allows other keys
};

namespace {

class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  std::map<std::string, ShapePointer> Definitions() {
    std::map<std::string, ShapePointer> out;
    for (Skip(); at_ < text_.size(); Skip()) {
      const std::string name = Word();
      Expect('=');
      out[name] = Union();
    }
    return out;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("shape notation, byte " + std::to_string(at_) + ": " + what);
  }
  void Skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  bool Next(char c) {
    Skip();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  void Expect(char c) {
    if (!Next(c)) Fail(std::string("expected '") + c + "'");
  }
  std::string Word() {
    Skip();
    const size_t start = at_;
    while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_')) ++at_;
    if (start == at_) Fail("expected a name");
    return text_.substr(start, at_ - start);
  }
  std::string Quoted() {
    Expect('"');
    const size_t end = text_.find('"', at_);
    if (end == std::string::npos) Fail("unterminated text");
    std::string out = text_.substr(at_, end - at_);
    at_ = end + 1;
    return out;
  }
  ShapePointer Union() {
    auto first = Primary();
    if (!Next('|')) return first;
    auto shape = std::make_shared<Shape>();
    shape->kind = Shape::Kind::kUnion;
    shape->parts.push_back(first);
    do shape->parts.push_back(Primary());
    while (Next('|'));
    return shape;
  }
  ShapePointer Primary() {
    auto shape = std::make_shared<Shape>();
    Skip();
    if (Next('[')) {
      shape->kind = Shape::Kind::kArray;
      shape->parts.push_back(Union());
      Expect(']');
    } else if (Next('{')) {
      shape->kind = Shape::Kind::kObject;
      if (Next('}')) return shape;
      do {
        Skip();
        if (text_.compare(at_, 3, "...") == 0) {
          at_ += 3;
          shape->open = true;
          break;
        }
        Shape::Field field;
        field.key = Quoted();
        field.optional = Next('?');
        Expect(':');
        field.shape = Union();
        shape->fields.push_back(std::move(field));
      } while (Next(','));
      Expect('}');
    } else if (at_ < text_.size() && text_[at_] == '"') {
      shape->kind = Shape::Kind::kLiteral;
      shape->literal = Quoted();
    } else {
      const std::string word = Word();
      if (word == "true" || word == "false") {
        shape->kind = Shape::Kind::kLiteral;
        shape->literal = word == "true";
      } else if (word == "string" || word == "integer" || word == "boolean" || word == "null" || word == "object" ||
                 word == "any") {
        shape->text = word;
      } else {
        shape->kind = Shape::Kind::kName;
        shape->text = word;
      }
    }
    return shape;
  }

  const std::string& text_;
  size_t at_ = 0;
};

bool HasType(const nlohmann::json& value, const std::string& type) {
  if (type == "string") return value.is_string();
  if (type == "integer") return value.is_number_integer();
  if (type == "boolean") return value.is_boolean();
  if (type == "null") return value.is_null();
  if (type == "object") return value.is_object();
  return type == "any";
}

}  // namespace

JsonShapes::JsonShapes(const std::string& text) : definitions_(Parser(text).Definitions()) {}

std::string JsonShapes::Mismatch(const nlohmann::json& document, const std::string& shape) const {
  const auto it = definitions_.find(shape);
  if (it == definitions_.end()) return "no shape named " + shape;
  return Check(document, *it->second, "$", 0);
}

std::string JsonShapes::Check(const nlohmann::json& value, const Shape& shape, const std::string& where,
                              int depth) const {
  if (depth > 64) return where + ": shapes nest too deep";
  switch (shape.kind) {
    case Shape::Kind::kType:
      return HasType(value, shape.text) ? "" : where + ": not " + shape.text + ": " + value.dump();
    case Shape::Kind::kLiteral:
      return value == shape.literal ? "" : where + ": not " + shape.literal.dump();
    case Shape::Kind::kName: {
      const auto it = definitions_.find(shape.text);
      if (it == definitions_.end()) return where + ": no shape named " + shape.text;
      return Check(value, *it->second, where, depth + 1);
    }
    case Shape::Kind::kArray: {
      if (!value.is_array()) return where + ": not an array";
      for (size_t i = 0; i < value.size(); ++i) {
        const std::string found = Check(value[i], *shape.parts[0], where + "[" + std::to_string(i) + "]", depth + 1);
        if (!found.empty()) return found;
      }
      return "";
    }
    case Shape::Kind::kObject: {
      if (!value.is_object()) return where + ": not an object";
      for (const Shape::Field& field : shape.fields) {
        if (!value.contains(field.key)) {
          if (field.optional) continue;
          return where + ": no \"" + field.key + "\"";
        }
        const std::string found = Check(value[field.key], *field.shape, where + "." + field.key, depth + 1);
        if (!found.empty()) return found;
      }
      if (shape.open) return "";
      for (auto it = value.begin(); it != value.end(); ++it) {
        bool known = false;
        for (const Shape::Field& field : shape.fields) known = known || field.key == it.key();
        if (!known) return where + ": \"" + it.key() + "\" is not in the shape";
      }
      return "";
    }
    case Shape::Kind::kUnion: {
      std::string all;
      for (const ShapePointer& part : shape.parts) {
        const std::string found = Check(value, *part, where, depth + 1);
        if (found.empty()) return "";
        all += (all.empty() ? "" : "; or ") + found;
      }
      return all;
    }
  }
  return where + ": unknown shape";
}

std::string ShapesInReadme(const std::string& readme) {
  const std::string marker = "<!-- qpm-json-shapes -->";
  const size_t at = readme.find(marker);
  if (at == std::string::npos) return "";
  const size_t open = readme.find("```", at);
  const size_t start = open == std::string::npos ? open : readme.find('\n', open);
  const size_t end = start == std::string::npos ? start : readme.find("```", start);
  if (end == std::string::npos) return "";
  return readme.substr(start + 1, end - start - 1);
}

}  // namespace qpmtest
