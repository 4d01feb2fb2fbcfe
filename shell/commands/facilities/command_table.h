#pragma once

// A facility made from a table of its commands, each reading its arguments
// through Arguments and answering with a value or a failure text.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "shell/base/result.h"
#include "shell/commands/facilities/arguments.h"
#include "shell/commands/facility.h"

namespace tindrel::commands {

struct CommandEntry {
  std::string name;
  // Answers at once.
  std::function<Result<nlohmann::json>(const Arguments& arguments)> run = {};
  // Or answers later, exactly once, through the reply.
  std::function<void(const Arguments& arguments, const CommandReply& reply)> start = {};
};

Facility table_facility(std::string name, std::vector<CommandEntry> commands);

}  // namespace tindrel::commands
