#pragma once

#include <span>
#include <string_view>

namespace tindrel::commands {

// The facility commands granted to window "main" on the app's own origin,
// by their full names "plugin:FACILITY|COMMAND".
std::span<const std::string_view> granted_commands();

}  // namespace tindrel::commands
