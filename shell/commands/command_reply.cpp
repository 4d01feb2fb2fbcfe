#include "shell/commands/command_reply.h"

namespace tindrel::commands {

// Values and failure texts may carry system messages: never let a stray byte throw.
void resolve_with(const CommandReply& reply, const nlohmann::json& value) {
  reply->resolve(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void reject_with_text(const CommandReply& reply, std::string_view text) {
  reply->reject(nlohmann::json(std::string(text))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace tindrel::commands
