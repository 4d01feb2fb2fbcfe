#pragma once

// A command's argument object, read member by member. Each reader fails with
// the text the page receives: "Missing argument {name} of {command}." or
// "Invalid argument {name} of {command}: expected {what}."

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/base/result.h"

namespace tindrel::commands {

// The largest number a page's number holds exactly (2^53 - 1): the top of
// the ids pages hand over, for handlers, listeners and events.
constexpr std::int64_t largest_id = (std::int64_t{1} << 53) - 1;

class Arguments {
 public:
  Arguments(const nlohmann::json& values, std::string command);

  const std::string& command() const { return command_; }

  // Absent and null both count as missing.
  bool has(std::string_view name) const;
  Result<std::string> text(std::string_view name) const;
  Result<std::optional<std::string>> optional_text(std::string_view name) const;
  Result<bool> flag(std::string_view name, bool when_missing) const;
  Result<std::int64_t> integer(std::string_view name, std::int64_t min, std::int64_t max) const;
  Result<std::optional<std::int64_t>> optional_integer(std::string_view name, std::int64_t min,
                                                       std::int64_t max) const;
  Result<std::vector<std::string>> texts(std::string_view name) const;
  // A list of numbers 0 to 255 of at most `max` entries.
  Result<std::vector<std::uint8_t>> bytes(std::string_view name, std::size_t max) const;
  // The member as sent; fails only when it is missing.
  Result<const nlohmann::json*> value(std::string_view name) const;
  const nlohmann::json* optional_value(std::string_view name) const;

  Failure missing(std::string_view name) const;
  Failure invalid(std::string_view name, std::string_view expected) const;

 private:
  const nlohmann::json& values_;
  std::string command_;
};

}  // namespace tindrel::commands
