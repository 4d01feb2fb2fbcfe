/*
 * Decides whether a call from a page may run. check_command tests window and origin first, then
 * for facility commands the grant, the registration and, for opening a URL, the scope. The first
 * test that fails supplies the refusal text, so their order decides what the page is told.
 */
#include "shell/embedded/permissions.h"

#include <algorithm>
#include <array>

namespace tindrel {
namespace {

constexpr std::string_view facility_prefix = "plugin:";
constexpr std::string_view open_url_command = "plugin:opener|open_url";

constexpr std::array<std::string_view, 10> registered{
    "path", "event", "window", "webview", "app", "resources", "image", "menu", "opener", "updater",
};

constexpr std::array<std::string_view, 4> opener_url_scope{"mailto:*", "tel:*", "http://*",
                                                           "https://*"};

// "*" stands for any remaining characters; everything else matches itself.
bool matches_pattern(std::string_view text, std::string_view pattern) {
  // Only a final "*" is special: "tel:*" becomes the prefix "tel:", which a bare "tel:" also
  // matches.
  if (pattern.ends_with('*')) return text.starts_with(pattern.substr(0, pattern.size() - 1));
  return text == pattern;
}

bool contains(std::span<const std::string_view> list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

Failure not_allowed(std::string_view name) {
  return fail("Command " + std::string(name) + " not allowed by ACL");
}

}  // namespace

Result<void> check_command(const CommandCall& call) {
  // The application's own commands are held to the same window and origin:
  // otherwise any page the web view shows could start engines.
  bool own_page = call.window_label == main_window_label && call.origin == own_origin;
  if (!call.name.starts_with(facility_prefix)) {
    if (!own_page) return not_allowed(call.name);
    return {};
  }
  // The grant is tested before the registration, so a command that is not granted gets the ACL
  // text even when its facility is unknown.
  if (!own_page || !contains(granted_commands(), call.name)) return not_allowed(call.name);

  // For "plugin:opener|open_url" this leaves "opener|open_url" and then "opener". Without a "|",
  // find gives npos and the whole rest is the facility.
  std::string_view facility = call.name.substr(facility_prefix.size());
  facility = facility.substr(0, facility.find('|'));
  if (!contains(registered, facility))
    return fail("plugin " + std::string(facility) + " not found");

  if (call.name == open_url_command && !url_in_opener_scope(call.url_argument)) {
    return fail("Not allowed to open url " + std::string(call.url_argument));
  }
  return {};
}

bool url_in_opener_scope(std::string_view url) {
  return std::any_of(opener_url_scope.begin(), opener_url_scope.end(),
                     [&](std::string_view pattern) { return matches_pattern(url, pattern); });
}

std::span<const std::string_view> registered_facilities() { return registered; }

std::string page_origin(std::string_view page_url) {
  std::size_t scheme_end = page_url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::size_t authority_end = page_url.find_first_of("/?#", scheme_end + 3);
  return std::string(page_url.substr(0, authority_end));
}

}  // namespace tindrel
