#pragma once

// The two ways a command answers the page, and the texts every command shares.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "shell/platform/platform.h"

namespace tindrel::commands {

using CommandReply = std::shared_ptr<platform::BridgeReply>;

// Resolves with the value as JSON text.
void resolve_with(const CommandReply& reply, const nlohmann::json& value);

// Rejects with the text as a plain JSON string, the value the page receives.
void reject_with_text(const CommandReply& reply, std::string_view text);

std::string command_not_found(std::string_view name);

}  // namespace tindrel::commands
