#include "shell/commands/facilities/menu_accelerator.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace tindrel::commands {
namespace {

std::string lower(std::string_view text) {
  std::string lowered(text);
  // Taken as unsigned char because tolower is undefined for negative values, which bytes beyond
  // ASCII can be.
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return lowered;
}

// Expects a lowered key. "f1" to "f24" pass; "f0" and "f25" do not.
bool is_function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'f') return false;
  if (!std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c); }))
    return false;
  // The length test above leaves at most two digits, so stoi cannot overflow.
  const int number = std::stoi(std::string(key.substr(1)));
  return number >= 1 && number <= 24;
}

Failure invalid(std::string_view text, std::string_view why) {
  return fail("The accelerator " + std::string(text) + " is invalid: " + std::string(why) + ".");
}

}  // namespace

Result<platform::MenuAccelerator> parse_accelerator(std::string_view text) {
  // The key comes last; "+" itself is a key when it follows a "+" ("Ctrl++").
  std::string_view modifiers;
  std::string_view key;
  if (text == "+") {
    key = text;
  } else if (text.ends_with("++")) {
    modifiers = text.substr(0, text.size() - 2);
    key = "+";
  } else if (text.ends_with('+')) {
    return invalid(text, "it names no key");
  } else if (const std::size_t plus = text.rfind('+'); plus == std::string_view::npos) {
    key = text;
  } else {
    modifiers = text.substr(0, plus);
    key = text.substr(plus + 1);
  }

  platform::MenuAccelerator accelerator;
  while (!modifiers.empty()) {
    const std::size_t plus = modifiers.find('+');
    const std::string modifier = lower(modifiers.substr(0, plus));
    modifiers = plus == std::string_view::npos ? std::string_view() : modifiers.substr(plus + 1);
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
  const std::string lowered = lower(key);
  if (lowered.empty()) return invalid(text, "it names no key");
  if (lowered.size() == 1 && std::isgraph(static_cast<unsigned char>(lowered[0]))) {
    accelerator.key = std::string(key);
  } else if (is_function_key(lowered)) {
    accelerator.key = "F" + lowered.substr(1);
  } else if (auto named =
                 std::find_if(std::begin(accelerator_keys), std::end(accelerator_keys),
                              [&](const AcceleratorKey& known) { return known.name == lowered; });
             named != std::end(accelerator_keys)) {
    accelerator.key = std::string(named->key);
  } else {
    return invalid(text, "unknown key " + std::string(key));
  }
  return accelerator;
}

}  // namespace tindrel::commands
