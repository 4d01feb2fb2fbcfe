#pragma once

// What the pages may ask of the shell. Facility commands are named
// "plugin:FACILITY|COMMAND"; the rest are the application's own commands.

#include <span>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel {

constexpr std::string_view own_origin = "tindrel-desktop://localhost";
constexpr std::string_view main_window_label = "main";

struct CommandCall {
  // The command name exactly as the page sent it.
  std::string_view name;
  // Label of the window whose page made the call.
  std::string_view window_label;
  // Origin of the calling page, "scheme://host[:port]" (see page_origin).
  std::string_view origin;
  // The `url` argument of "plugin:opener|open_url"; ignored for other commands.
  std::string_view url_argument;
};

// Allowed, or refused with the text the page receives:
// "Command {name} not allowed by ACL", "plugin {facility} not found" or
// "Not allowed to open url {url}". Every command, the application's own
// included, is answered only for window "main" on the app's own origin.
Result<void> check_command(const CommandCall& call);

// Whether "plugin:opener|open_url" may open `url`: "mailto:*", "tel:*",
// "http://*" or "https://*" against its full text.
bool url_in_opener_scope(std::string_view url);

// The facility commands granted to window "main" on the app's own origin.
std::span<const std::string_view> granted_commands();

// The facilities the shell registers.
std::span<const std::string_view> registered_facilities();

// "scheme://authority" of a page URL, for CommandCall::origin; empty when the
// URL has no "://".
std::string page_origin(std::string_view page_url);

}  // namespace tindrel
