#pragma once

// Routes each bridge message of a page. A page may be hostile, so a message is
// checked from the cheapest end: its sender and its size before its text is
// converted, then its form (at a bounded depth), then its key; then the
// permission check, then the owning facility for "plugin:" names, else the
// application's own commands.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/commands/command_reply.h"
#include "shell/commands/facility.h"
#include "shell/platform/platform.h"

namespace tindrel::commands {

// Returns whether the application handles the named command.
using ApplicationCommandHandler =
    std::function<bool(const std::string& name, const CommandReply& reply)>;

struct CommandRoutes {
  FacilityRegistry facilities;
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

// A longer message is refused before any of it is converted or parsed.
inline constexpr std::size_t kMaxCommandMessageBytes = 1024 * 1024;
// Arrays and objects inside one another, the message's own object counted.
inline constexpr int kMaxCommandMessageDepth = 64;

// The page-start script sends {"name": text, "args": object, "key": text}.
// Parsed without recursion and no deeper than kMaxCommandMessageDepth.
Result<CommandRequest> parse_command_message(std::string_view text);

// A fresh random key for one run of the shell.
std::string new_bridge_key();

void dispatch_command(const CommandRoutes& routes, const platform::BridgeMessage& message,
                      CommandReply reply);

}  // namespace tindrel::commands
