#pragma once

// What the pages may ask of the shell. Every command, the application's own
// included, is answered only for window "main" on the app's own origin.

#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/commands/command_name.h"
#include "shell/commands/facility.h"

namespace tindrel::commands {

constexpr std::string_view own_origin = "tindrel-desktop://localhost";
constexpr std::string_view main_window_label = "main";

struct CommandCall {
  CommandName name;
  // Label of the window whose page made the call.
  std::string_view window_label;
  // Origin of the calling page, "scheme://host[:port]" (see page_origin).
  std::string_view origin;
};

// The only sender the shell answers at all: window "main" showing a page of
// the app's own origin. Both compared byte for byte.
bool is_own_page(std::string_view window_label, std::string_view origin);

// "Command {name} not allowed by ACL": the refusal of a command the sender
// may not call.
Failure not_allowed(std::string_view name);

// Allowed, or refused with the text the page receives:
// "Command {name} not allowed by ACL" or "plugin {facility} not found". The
// opener checks its url itself, as it opens it.
Result<void> check_command(const FacilityRegistry& registry, const CommandCall& call);

// "scheme://authority" of a page URL, for CommandCall::origin; empty when the
// URL has no "://".
std::string page_origin(std::string_view page_url);

}  // namespace tindrel::commands
