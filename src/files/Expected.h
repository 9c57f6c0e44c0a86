// The result of a check: a value, or the problem that stops it, in words for the user. Checks of
// what a user or a file gave (options, names, dialog values) return one; failures of the system
// underneath (open, read, write, rename) throw FileError instead. See docs/errors.md.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vantrix::files {

struct Problem {
  std::string message;
};

template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Expected(Problem problem) : state_(std::in_place_index<1>, std::move(problem)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const std::string& problem() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Problem> state_;
};

// A check with nothing to hand back.
template <>
class [[nodiscard]] Expected<void> {
 public:
  Expected() = default;
  Expected(Problem problem) : problem_(std::move(problem)) {}

  bool ok() const { return !problem_; }
  explicit operator bool() const { return ok(); }
  const std::string& problem() const { return problem_->message; }

 private:
  std::optional<Problem> problem_;
};

}  // namespace vantrix::files
