/*
 * Takes a bridge message from JSON text to a handler call or a rejection. dispatch_command parses
 * the text, derives the origin from the page address only if the key matches, and asks
 * check_command before a handler can run. Names with the facility prefix then go to the facility
 * of that name, the rest to the application's handler. A handler that returns true has taken over
 * the reply, and this code does not touch it again.
 */
#include "shell/command_dispatch.h"

#include <algorithm>
#include <random>

#include "shell/embedded/permissions.h"

namespace tindrel {
namespace {

constexpr std::string_view facility_prefix = "plugin:";
constexpr std::string_view open_url_command = "plugin:opener|open_url";

// Gives the permission check the address to judge. It is empty for every other command, and also
// when "url" is missing or not a string.
std::string url_argument(const CommandRequest& request) {
  if (request.name != open_url_command) return {};
  auto url = request.arguments.find("url");
  if (url == request.arguments.end() || !url->is_string()) return {};
  return url->get<std::string>();
}

void dispatch_to_facility(const CommandRoutes& routes, const CommandRequest& request,
                          const CommandReply& reply) {
  // The caller has already checked the prefix, so cutting it off by length is valid.
  std::string_view qualified = std::string_view(request.name).substr(facility_prefix.size());
  const std::size_t bar = qualified.find('|');
  std::string_view facility_name = qualified.substr(0, bar);
  // "plugin:opener|open_url" gives "opener" and "open_url". Without a bar the command stays empty;
  // npos + 1 would wrap to 0 and repeat the whole name as the command.
  std::string_view command =
      bar == std::string_view::npos ? std::string_view() : qualified.substr(bar + 1);

  auto facility = std::find_if(routes.facilities.begin(), routes.facilities.end(),
                               [&](const Facility& f) { return f.name == facility_name; });
  if (facility == routes.facilities.end()) {
    reject_with_text(reply, "plugin " + std::string(facility_name) + " not found");
    return;
  }
  if (!facility->handle || !facility->handle(command, request.arguments, reply)) {
    reject_with_text(reply, command_not_found(request.name));
  }
}

}  // namespace

Result<CommandRequest> parse_command_message(std::string_view text) {
  auto message = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a syntax error yields a discarded value, which is no object either, so
  // this one test covers both cases.
  if (!message.is_object()) return fail("The command message is malformed.");
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return fail("The command message is malformed.");
  CommandRequest request{name->get<std::string>(), nlohmann::json::object(), {}};
  // Missing or null args leave the empty object in place. Any other type is passed on unchanged,
  // so a handler cannot assume it receives an object.
  if (auto args = message.find("args"); args != message.end() && !args->is_null()) {
    request.arguments = *args;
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
  // Each of the 32 random bytes becomes two digits, high half first, so the key has 64 characters:
  // af hex adds 'a', then 'f'.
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
  // A message without the right key is not rejected here; it goes to the check with an empty
  // origin.
  const std::string origin = keyed ? page_origin(message.page_uri) : std::string();
  const std::string url = url_argument(*request);
  if (auto allowed = check_command(CommandCall{request->name, message.window_label, origin, url});
      !allowed) {
    reject_with_text(reply, allowed.error().text);
    return;
  }
  if (std::string_view(request->name).starts_with(facility_prefix)) {
    dispatch_to_facility(routes, *request, reply);
    return;
  }
  if (!routes.application_commands || !routes.application_commands(request->name, reply)) {
    reject_with_text(reply, command_not_found(request->name));
  }
}

void reject_with_text(const CommandReply& reply, std::string_view text) {
  // Failure texts may carry system messages: never let a stray byte throw.
  reply->reject(nlohmann::json(std::string(text))
                    .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace tindrel
