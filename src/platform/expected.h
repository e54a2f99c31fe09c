#pragma once
// How a file-system operation answers: a value, or the FileError that says
// why there is none (the system's error code and the path it concerned). The
// answer is marked [[nodiscard]], so a caller cannot drop a failure without
// saying so, and nothing at this seam throws: each layer above turns the
// failure into its own named result at the one place that owns the file.
//
//   Expected<uint64_t> length = file.Length();
//   if (!length) return length.Error();  // or map it to the layer's result
//   use(*length);
//
// Status is the answer of an operation that has no value: success, or the
// FileError. Any Expected converts to a Status, keeping only whether it failed
// and why.
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "platform/win_constants.h"

namespace platform {

class FileError {
 public:
  FileError(SystemError code, std::string path) : code_(code), path_(std::move(path)) {}

  // A Win32 error code (the POSIX backend answers the same numbers).
  SystemError Code() const { return code_; }
  const std::string& Path() const { return path_; }
  // "file error <code> on <path>", for messages that show no more.
  std::string Describe() const { return "file error " + std::to_string(code_) + " on " + path_; }

 private:
  SystemError code_;
  std::string path_;
};

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(FileError error) : state_(std::in_place_index<1>, std::move(error)) {}

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() {
    assert(*this);
    return std::get<0>(state_);
  }
  const T& operator*() const {
    assert(*this);
    return std::get<0>(state_);
  }
  T* operator->() { return &**this; }
  const T* operator->() const { return &**this; }
  // The value, or fallback when there is none.
  T ValueOr(T fallback) const { return *this ? std::get<0>(state_) : std::move(fallback); }

  const FileError& Error() const {
    assert(!*this);
    return std::get<1>(state_);
  }
  // kErrorSuccess when there is a value.
  SystemError Code() const { return *this ? kErrorSuccess : Error().Code(); }

  // Whether it holds exactly this value (a failure holds none).
  friend bool operator==(const Expected& answer, const T& value) { return answer && *answer == value; }

 private:
  std::variant<T, FileError> state_;
};

template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;  // success
  Expected(FileError error) : error_(std::move(error)) {}
  // Whether another answer failed, and why; its value is dropped.
  template <typename U>
  Expected(const Expected<U>& other) {
    if (!other) error_ = other.Error();
  }

  explicit operator bool() const { return !error_.has_value(); }
  const FileError& Error() const {
    assert(!*this);
    return *error_;
  }
  SystemError Code() const { return error_ ? error_->Code() : kErrorSuccess; }

 private:
  std::optional<FileError> error_;
};

using Status = Expected<void>;

// A system error code as the answer on path: success for kErrorSuccess.
inline Status AnswerOn(SystemError error, const std::string& path) {
  if (error == kErrorSuccess) return {};
  return FileError(error, path);
}

}  // namespace platform
