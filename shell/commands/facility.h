#pragma once

// A facility of the shell and the one registry of them. The permission check
// and the dispatcher both consult the registry; the grant table is held
// against it by a test.

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/commands/command_reply.h"

namespace tindrel::commands {

struct Facility {
  std::string name;
  // The commands it implements; a granted command not listed is not found.
  std::vector<std::string> commands = {};
  // Answers exactly once, now or later, for each listed command.
  std::function<void(std::string_view command, nlohmann::json arguments, const CommandReply& reply)>
      handle = {};

  bool implements(std::string_view command) const;
};

class FacilityRegistry {
 public:
  void add(Facility facility);
  const Facility* find(std::string_view name) const;
  const std::vector<Facility>& facilities() const { return facilities_; }

 private:
  std::vector<Facility> facilities_;
};

}  // namespace tindrel::commands
