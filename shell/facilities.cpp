/*
 * Builds the facilities that page commands are handed to. A handler gets the command name, its
 * arguments and a reply; it returns true once it has answered, with a value or a rejection, and
 * false for a command it does not know. app answers from a stored copy of the facts, opener calls
 * the function it was given, and the rest carry a name and no handler.
 */
#include "shell/facilities.h"

namespace tindrel {
namespace {

// Writes compact JSON. Bytes that are not valid UTF-8 become the replacement character; the
// default setting would throw instead.
void resolve_with(const CommandReply& reply, const nlohmann::json& value) {
  reply->resolve(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

Facility app_facility(AppFacts facts) {
  return Facility{"app", [facts = std::move(facts)](std::string_view command, const nlohmann::json&,
                                                    const CommandReply& reply) {
                    // The comma sends the reply first and then makes true the value returned.
                    if (command == "name") return resolve_with(reply, facts.name), true;
                    if (command == "version") return resolve_with(reply, facts.version), true;
                    if (command == "identifier") return resolve_with(reply, facts.identifier), true;
                    if (command == "bundle_type")
                      return resolve_with(reply, facts.bundle_type), true;
                    if (command == "shell_version")
                      return resolve_with(reply, facts.shell_version), true;
                    if (command == "supports_multiple_windows")
                      return resolve_with(reply, false), true;
                    // No reply has been sent on this path, so the caller is still free to answer.
                    return false;
                  }};
}

// Registered so that their granted commands reach a facility, which does not
// implement them yet.
Facility placeholder(std::string name) { return Facility{std::move(name), nullptr}; }

}  // namespace

// The vector's order is the set-up order, so a new entry's place matters.
std::vector<Facility> shell_facilities(const AppFacts& facts) {
  std::vector<Facility> facilities;
  facilities.push_back(placeholder("path"));
  facilities.push_back(placeholder("event"));
  facilities.push_back(placeholder("window"));
  facilities.push_back(placeholder("webview"));
  facilities.push_back(app_facility(facts));
  facilities.push_back(placeholder("resources"));
  facilities.push_back(placeholder("image"));
  facilities.push_back(placeholder("menu"));
  return facilities;
}

Facility opener_facility(OpenUrl open_url) {
  return Facility{"opener", [open_url = std::move(open_url)](std::string_view command,
                                                             const nlohmann::json& arguments,
                                                             const CommandReply& reply) {
                    if (command != "open_url") return false;
                    auto url = arguments.find("url");
                    // Covers a missing url as well as a number, null or other type. The command is
                    // known, so the handler still returns true after rejecting.
                    if (url == arguments.end() || !url->is_string()) {
                      reject_with_text(reply, "The url argument must be a string.");
                      return true;
                    }
                    // opened stays in scope in the else branch; its error text becomes the
                    // rejection.
                    if (auto opened = open_url(url->get<std::string>()); !opened) {
                      reject_with_text(reply, opened.error().text);
                    } else {
                      // resolve takes JSON text, so this is the JSON value null, not a string.
                      reply->resolve("null");
                    }
                    return true;
                  }};
}

}  // namespace tindrel
