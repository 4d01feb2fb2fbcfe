/*
 * Turns the members of a page's JSON object into checked C++ values, or into a failure that names
 * the argument and the command. The readers look a member up through optional_value(), which
 * settles what counts as missing, and then test its type before converting, because the JSON
 * library throws on a wrong type. The optional readers add only the missing case and leave the
 * rest to their strict counterparts.
 */
#include "shell/commands/facilities/arguments.h"

namespace tindrel::commands {

// Only a reference to the values is kept, so the JSON must outlive this object and the pointers it
// hands out. The command name is owned.
Arguments::Arguments(const nlohmann::json& values, std::string command)
    : values_(values), command_(std::move(command)) {}

// If the values are no object, every name is missing. The result points into the caller's JSON and
// is not a copy.
const nlohmann::json* Arguments::optional_value(std::string_view name) const {
  if (!values_.is_object()) return nullptr;
  auto found = values_.find(name);
  if (found == values_.end() || found->is_null()) return nullptr;
  return &*found;
}

bool Arguments::has(std::string_view name) const { return optional_value(name) != nullptr; }

Failure Arguments::missing(std::string_view name) const {
  return fail("Missing argument " + std::string(name) + " of " + command_ + ".");
}

Failure Arguments::invalid(std::string_view name, std::string_view expected) const {
  return fail("Invalid argument " + std::string(name) + " of " + command_ + ": expected " +
              std::string(expected) + ".");
}

Result<const nlohmann::json*> Arguments::value(std::string_view name) const {
  const nlohmann::json* found = optional_value(name);
  if (!found) return missing(name);
  return found;
}

Result<std::string> Arguments::text(std::string_view name) const {
  const nlohmann::json* found = optional_value(name);
  if (!found) return missing(name);
  if (!found->is_string()) return invalid(name, "a text");
  return found->get<std::string>();
}

// Only a missing member gives the empty optional; one of the wrong type, such as 5, still fails.
Result<std::optional<std::string>> Arguments::optional_text(std::string_view name) const {
  if (!has(name)) return std::optional<std::string>();
  Result<std::string> found = text(name);
  if (!found) return found.error();
  return std::optional<std::string>(std::move(found).value());
}

Result<bool> Arguments::flag(std::string_view name, bool when_missing) const {
  const nlohmann::json* found = optional_value(name);
  // Null takes the default too, while 0, 1 or "true" are refused rather than converted.
  if (!found) return when_missing;
  if (!found->is_boolean()) return invalid(name, "true or false");
  return found->get<bool>();
}

Result<std::int64_t> Arguments::integer(std::string_view name, std::int64_t min,
                                        std::int64_t max) const {
  const nlohmann::json* found = optional_value(name);
  if (!found) return missing(name);
  // The limits go into the failure text: 0 and 255 give "a whole number from 0 to 255".
  const std::string range =
      "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  std::int64_t number = 0;
  if (found->is_number_integer()) {
    // Read as signed, a larger number would wrap to a negative one: 18446744073709551615 would
    // become -1 and could pass a range that allows -1.
    if (found->is_number_unsigned() &&
        found->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return invalid(name, range);
    }
    number = found->get<std::int64_t>();
  } else if (found->is_number_float()) {
    // JavaScript has one kind of number: 3.0 arrives as a float.
    const double value = found->get<double>();
    if (value != static_cast<double>(static_cast<std::int64_t>(value)) || value < -9.0e18 ||
        value > 9.0e18) {
      return invalid(name, range);
    }
    number = static_cast<std::int64_t>(value);
  } else {
    return invalid(name, range);
  }
  // Both kinds of number meet here, and both limits are inclusive: from 0 to 255, 255 passes and
  // 256 fails.
  if (number < min || number > max) return invalid(name, range);
  return number;
}

Result<std::optional<std::int64_t>> Arguments::optional_integer(std::string_view name,
                                                                std::int64_t min,
                                                                std::int64_t max) const {
  if (!has(name)) return std::optional<std::int64_t>();
  Result<std::int64_t> found = integer(name, min, max);
  if (!found) return found.error();
  return std::optional<std::int64_t>(*found);
}

Result<std::vector<std::string>> Arguments::texts(std::string_view name) const {
  const nlohmann::json* found = optional_value(name);
  if (!found) return missing(name);
  if (!found->is_array()) return invalid(name, "a list of texts");
  std::vector<std::string> texts;
  for (const nlohmann::json& item : *found) {
    // One wrong item refuses the whole list; an empty list is valid and gives an empty vector.
    if (!item.is_string()) return invalid(name, "a list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

Result<std::vector<std::uint8_t>> Arguments::bytes(std::string_view name, std::size_t max) const {
  const nlohmann::json* found = optional_value(name);
  if (!found) return missing(name);
  const std::string expected = "a list of at most " + std::to_string(max) + " numbers 0 to 255";
  // The length is tested before reserve(), so an overlong list costs no allocation here.
  if (!found->is_array() || found->size() > max) return invalid(name, expected);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(found->size());
  for (const nlohmann::json& item : *found) {
    // The type test must come first, since get() throws on a text. An unsigned number too big for
    // the signed type reads as negative and is refused by the lower limit. Floats are refused
    // here, even 3.0, unlike in integer().
    if (!item.is_number_integer() || item.get<std::int64_t>() < 0 ||
        item.get<std::int64_t>() > 255) {
      return invalid(name, expected);
    }
    bytes.push_back(static_cast<std::uint8_t>(item.get<std::int64_t>()));
  }
  return bytes;
}

}  // namespace tindrel::commands
