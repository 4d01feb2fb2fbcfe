#pragma once

// Routes each bridge message of a page: the permission check first, then the
// owning facility for "plugin:" names, else the application's command handler.

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/platform.h"
#include "shell/base/result.h"

namespace tindrel {

using CommandReply = std::shared_ptr<platform::BridgeReply>;

// A facility answers the commands it implements and returns false for the
// rest, which the page then sees as not found.
struct Facility {
  std::string name;
  std::function<bool(std::string_view command, const nlohmann::json& arguments,
                     const CommandReply& reply)>
      handle;
};

// Returns whether the application handles the named command.
using ApplicationCommandHandler =
    std::function<bool(const std::string& name, const CommandReply& reply)>;

struct CommandRoutes {
  std::vector<Facility> facilities;
  ApplicationCommandHandler application_commands;
  // Known only to the page-start script, which goes into our own pages alone.
  // The web view's address may already name the next page while the old one
  // still sends, so a message must also prove where it comes from.
  std::string bridge_key;
};

struct CommandRequest {
  std::string name;
  nlohmann::json arguments;
  std::string key;
};

// The page-start script sends {"name": text, "args": object, "key": text}.
Result<CommandRequest> parse_command_message(std::string_view text);

// A fresh random key for one run of the shell.
std::string new_bridge_key();

void dispatch_command(const CommandRoutes& routes, const platform::BridgeMessage& message,
                      CommandReply reply);

// Rejects with the text as a plain JSON string, the value the page receives.
void reject_with_text(const CommandReply& reply, std::string_view text);

std::string command_not_found(std::string_view name);

}  // namespace tindrel
