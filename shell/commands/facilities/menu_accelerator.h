#pragma once

#include <string_view>

#include "shell/base/result.h"
#include "shell/platform/platform.h"

namespace tindrel::commands {

// The keys an accelerator names by a word, by that word in lower case, and
// the key the desktop is given: a character, or the key's X11 keysym name.
struct AcceleratorKey {
  std::string_view name;
  std::string_view key;
};

inline constexpr AcceleratorKey accelerator_keys[] = {
    {"enter", "Return"},        {"return", "Return"}, {"escape", "Escape"},
    {"esc", "Escape"},          {"space", "space"},   {"tab", "Tab"},
    {"backspace", "BackSpace"}, {"delete", "Delete"}, {"insert", "Insert"},
    {"home", "Home"},           {"end", "End"},       {"pageup", "Page_Up"},
    {"pagedown", "Page_Down"},  {"up", "Up"},         {"down", "Down"},
    {"left", "Left"},           {"right", "Right"},   {"plus", "+"},
};

// "CmdOrCtrl+Shift+K": modifiers (CmdOrCtrl, CommandOrControl, Ctrl, Control,
// Shift, Alt, Option, Super, Cmd, Command, Meta) joined by "+", then one key:
// a character, F1 to F24, or a key of accelerator_keys. Letter case does not
// matter.
Result<platform::MenuAccelerator> parse_accelerator(std::string_view text);

}  // namespace tindrel::commands
