#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {

Facility app_facility(AppFacts facts) {
  return Facility{
      .name = "app",
      .commands = {"name", "version", "identifier", "bundle_type", "shell_version",
                   "supports_multiple_windows"},
      .check_scope = nullptr,
      .handle =
          [facts = std::move(facts)](std::string_view command, const nlohmann::json&,
                                     const CommandReply& reply) {
            if (command == "name") return resolve_with(reply, facts.name);
            if (command == "version") return resolve_with(reply, facts.version);
            if (command == "identifier") return resolve_with(reply, facts.identifier);
            if (command == "bundle_type") return resolve_with(reply, facts.bundle_type);
            if (command == "shell_version") return resolve_with(reply, facts.shell_version);
            if (command == "supports_multiple_windows") return resolve_with(reply, false);
          },
  };
}

}  // namespace tindrel::commands
