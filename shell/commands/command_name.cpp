/*
 * Splits a name into views without copying or validating it; only the first bar divides, so
 * "plugin:a|b|c" gives facility "a" and command "b|c".
 */
#include "shell/commands/command_name.h"

namespace tindrel::commands {

CommandName parse_command_name(std::string_view name) {
  // Byte for byte: no case folding, no trimming.
  if (!name.starts_with(facility_prefix)) return CommandName{name, false, {}, name};
  std::string_view qualified = name.substr(facility_prefix.size());
  const std::size_t bar = qualified.find('|');
  if (bar == std::string_view::npos) return CommandName{name, true, qualified, {}};
  return CommandName{name, true, qualified.substr(0, bar), qualified.substr(bar + 1)};
}

}  // namespace tindrel::commands
