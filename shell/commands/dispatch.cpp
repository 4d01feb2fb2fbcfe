#include "shell/commands/dispatch.h"

#include <random>

#include "shell/commands/command_name.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {

Result<CommandRequest> parse_command_message(std::string_view text) {
  auto message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!message.is_object()) return fail("The command message is malformed.");
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return fail("The command message is malformed.");
  CommandRequest request{name->get<std::string>(), nlohmann::json::object(), {}};
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    request.arguments = std::move(*args);
  }
  if (auto key = message.find("key"); key != message.end() && key->is_string()) {
    request.key = key->get<std::string>();
  }
  return request;
}

std::string new_bridge_key() {
  std::random_device source;
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (int i = 0; i < 32; ++i) {
    const unsigned int byte = source() & 0xff;
    key += digits[byte >> 4];
    key += digits[byte & 0xf];
  }
  return key;
}

void dispatch_command(const CommandRoutes& routes, const platform::BridgeMessage& message,
                      CommandReply reply) {
  auto request = parse_command_message(message.text);
  if (!request) {
    reject_with_text(reply, request.error().text);
    return;
  }
  // A page without the key is no page of ours, whatever the address says.
  const bool keyed = !routes.bridge_key.empty() && request->key == routes.bridge_key;
  const std::string origin = keyed ? page_origin(message.page_uri) : std::string();
  const CommandName name = parse_command_name(request->name);
  if (auto allowed = check_command(
          routes.facilities, CommandCall{name, message.window_label, origin, request->arguments});
      !allowed) {
    reject_with_text(reply, allowed.error().text);
    return;
  }
  if (name.names_facility) {
    // The check found the facility registered.
    const Facility& facility = *routes.facilities.find(name.facility);
    if (!facility.handle || !facility.implements(name.command)) {
      reject_with_text(reply, command_not_found(name.full));
      return;
    }
    facility.handle(name.command, std::move(request->arguments), reply);
    return;
  }
  if (!routes.application_commands || !routes.application_commands(request->name, reply)) {
    reject_with_text(reply, command_not_found(name.full));
  }
}

}  // namespace tindrel::commands
