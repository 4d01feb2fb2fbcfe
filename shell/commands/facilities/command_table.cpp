/*
 * Builds a facility whose single handler finds the command in a table, checks that the arguments
 * form an object, and turns the entry's result into a reply.
 */
#include "shell/commands/facilities/command_table.h"

#include <memory>

#include "shell/commands/command_name.h"

namespace tindrel::commands {

Facility table_facility(std::string name, std::vector<CommandEntry> commands) {
  Facility facility{.name = name};
  // The names are copied before the table is moved away below; in the other order the list would
  // be empty.
  for (const CommandEntry& entry : commands) facility.commands.push_back(entry.name);
  auto table = std::make_shared<const std::vector<CommandEntry>>(std::move(commands));
  facility.handle = [name, table](std::string_view command, nlohmann::json values,
                                  const CommandReply& reply) {
    const std::string full = std::string(facility_prefix) + name + "|" + std::string(command);
    for (const CommandEntry& entry : *table) {
      if (entry.name != command) continue;
      // A command sent without arguments reads as an empty object, so its readers report missing
      // members.
      if (values.is_null()) values = nlohmann::json::object();
      const Arguments arguments(values, full);
      if (!values.is_object()) {
        return reject_with_text(reply, "The arguments of " + full + " must be an object.");
      }
      // `start` wins if both are set. The arguments refer to this call's `values`, so a later
      // answer must copy what it needs.
      if (entry.start) return entry.start(arguments, reply);
      Result<nlohmann::json> answer = entry.run(arguments);
      if (!answer) return reject_with_text(reply, answer.error().text);
      return resolve_with(reply, *answer);
    }
    reject_with_text(reply, command_not_found(full));
  };
  return facility;
}

}  // namespace tindrel::commands
