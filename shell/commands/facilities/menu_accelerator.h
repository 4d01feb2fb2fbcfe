#pragma once

#include <string_view>

#include "shell/base/result.h"
#include "shell/platform/platform.h"

namespace tindrel::commands {

// "CmdOrCtrl+Shift+K": modifiers (CmdOrCtrl, CommandOrControl, Ctrl, Control,
// Shift, Alt, Option, Super, Cmd, Command, Meta) joined by "+", then one key:
// a character, F1 to F24, or a named key (Enter, Escape, Space, Tab,
// Backspace, Delete, Insert, Home, End, PageUp, PageDown, Up, Down, Left,
// Right, Plus). Letter case does not matter.
Result<platform::MenuAccelerator> parse_accelerator(std::string_view text);

}  // namespace tindrel::commands
