#pragma once

// A command name as the page sent it, split once: "plugin:FACILITY|COMMAND"
// names a facility's command; any other name is one of the application's own.

#include <string_view>

namespace tindrel::commands {

inline constexpr std::string_view facility_prefix = "plugin:";

struct CommandName {
  // The name exactly as sent, for the texts the page receives.
  std::string_view full;
  bool names_facility = false;
  // Empty unless names_facility.
  std::string_view facility;
  // The part after '|' (empty when there is none); the full name otherwise.
  std::string_view command;
};

// Views into `name`, which must outlive the result.
CommandName parse_command_name(std::string_view name);

}  // namespace tindrel::commands
