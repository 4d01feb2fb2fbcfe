#include "shell/commands/facilities/menu_accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tindrel::commands {
namespace {

std::string lower(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

constexpr std::array<std::string_view, 16> named_keys{
    "enter", "escape", "esc",    "space",    "tab", "backspace", "delete", "insert",
    "home",  "end",    "pageup", "pagedown", "up",  "down",      "left",   "right"};

bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
  if (!std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  const int number = std::stoi(std::string(key.substr(1)));
  return number >= 1 && number <= 24;
}

Failure invalid(std::string_view text, std::string_view why) {
  return fail("The accelerator " + std::string(text) + " is invalid: " + std::string(why) + ".");
}

}  // namespace

Result<platform::MenuAccelerator> parse_accelerator(std::string_view text) {
  platform::MenuAccelerator accelerator;
  std::string_view rest = text;
  while (true) {
    // A "+" right at the end is the key itself ("Ctrl++").
    const std::size_t plus = rest.size() > 1 ? rest.find('+', 0) : std::string_view::npos;
    if (plus == std::string_view::npos || plus == rest.size() - 1) break;
    const std::string modifier = lower(rest.substr(0, plus));
    rest = rest.substr(plus + 1);
    if (modifier == "cmdorctrl" || modifier == "commandorcontrol" || modifier == "ctrl" ||
        modifier == "control") {
      accelerator.primary = true;
    } else if (modifier == "shift") {
      accelerator.shift = true;
    } else if (modifier == "alt" || modifier == "option") {
      accelerator.alt = true;
    } else if (modifier == "super" || modifier == "cmd" || modifier == "command" ||
               modifier == "meta") {
      accelerator.super = true;
    } else {
      return invalid(text, "unknown modifier " + modifier);
    }
  }
  const std::string key = lower(rest);
  if (key.empty()) return invalid(text, "it names no key");
  const bool printable = key.size() == 1 && std::isgraph(static_cast<unsigned char>(key[0]));
  const bool named =
      key == "plus" || std::find(named_keys.begin(), named_keys.end(), key) != named_keys.end();
  if (!printable && !named && !is_function_key(key))
    return invalid(text, "unknown key " + std::string(rest));
  accelerator.key = key == "plus" ? "+" : std::string(rest);
  return accelerator;
}

}  // namespace tindrel::commands
