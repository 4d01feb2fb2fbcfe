#include "shell/commands/permission_check.h"

#include <algorithm>

#include "shell/commands/grant_table.h"

namespace tindrel::commands {
namespace {

bool is_granted(std::string_view name) {
  auto granted = granted_commands();
  return std::find(granted.begin(), granted.end(), name) != granted.end();
}

}  // namespace

Failure not_allowed(std::string_view name) {
  return fail("Command " + std::string(name) + " not allowed by ACL");
}

bool is_own_page(std::string_view window_label, std::string_view origin) {
  return window_label == main_window_label && origin == own_origin;
}

Result<void> check_command(const FacilityRegistry& registry, const CommandCall& call) {
  // The application's own commands are held to the same window and origin:
  // otherwise any page the web view shows could start engines.
  if (!is_own_page(call.window_label, call.origin)) return not_allowed(call.name.full);
  if (!call.name.names_facility) return {};
  if (!is_granted(call.name.full)) return not_allowed(call.name.full);

  const Facility* facility = registry.find(call.name.facility);
  if (!facility) return fail("plugin " + std::string(call.name.facility) + " not found");
  return {};
}

std::string page_origin(std::string_view page_url) {
  std::size_t scheme_end = page_url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::size_t authority_end = page_url.find_first_of("/?#", scheme_end + 3);
  return std::string(page_url.substr(0, authority_end));
}

}  // namespace tindrel::commands
