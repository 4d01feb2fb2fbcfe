#pragma once

// A value or one human-readable failure text. Shaped like std::expected so
// moving to it later is a typedef.

#include <string>
#include <utility>
#include <variant>

namespace tindrel {

struct Failure {
  std::string text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

// "Prefix: lower-level description", the form every wrapping failure takes.
inline Failure fail_with(std::string_view prefix, const Failure& cause) {
  return Failure{std::string(prefix) + ": " + cause.text};
}

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool has_value() const { return state_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Failure& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Failure> state_;
};

// Success without a value.
struct Done {};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Done) {}
  Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}

  bool has_value() const { return !failed_; }
  explicit operator bool() const { return has_value(); }
  const Failure& error() const { return failure_; }

 private:
  Failure failure_;
  bool failed_ = false;
};

}  // namespace tindrel
