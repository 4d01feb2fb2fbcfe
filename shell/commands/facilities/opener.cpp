/*
 * Answers the page's requests to open a URL and to reveal a path in the desktop's file manager.
 * The facility carries two hooks: check_scope refuses a URL outside the fixed list of patterns,
 * and handle does the work, so opening a URL relies on the check having run first. Both commands
 * answer through the shared reply, the URL at once and the reveal later, from the callback given
 * to the desktop.
 */
#include <algorithm>
#include <array>
#include <filesystem>

#include "shell/commands/facilities/arguments.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/facilities/opener_scope.h"

namespace tindrel::commands {
namespace {

constexpr std::array<std::string_view, 4> url_scope{"mailto:*", "tel:*", "http://*", "https://*"};

// "*" stands for any remaining characters; everything else matches itself.
bool matches_pattern(std::string_view text, std::string_view pattern) {
  // The star is dropped and the rest is a case-sensitive prefix: "tel:*" admits "tel:12" and also
  // "tel:" itself, but not "TEL:12".
  if (pattern.ends_with('*')) return text.starts_with(pattern.substr(0, pattern.size() - 1));
  return text == pattern;
}

std::string url_argument(const nlohmann::json& arguments) {
  // A missing or non-text url becomes "", which matches no pattern, so check_opener_scope refuses
  // it instead of a JSON access throwing.
  if (!arguments.is_object()) return {};
  auto url = arguments.find("url");
  if (url == arguments.end() || !url->is_string()) return {};
  return url->get<std::string>();
}

Result<void> check_opener_scope(std::string_view command, const nlohmann::json& arguments) {
  // Other commands pass here; reveal_item_in_dir validates its path in its own handler.
  if (command != "open_url") return {};
  std::string url = url_argument(arguments);
  if (!url_in_opener_scope(url)) return fail("Not allowed to open url " + url);
  return {};
}

void open_url_command(const OpenUrl& open_url, const nlohmann::json& arguments,
                      const CommandReply& reply) {
  // The scope check let only a text through.
  if (auto opened = open_url(url_argument(arguments)); !opened) {
    reject_with_text(reply, opened.error().text);
  } else {
    reply->resolve("null");
  }
}

void reveal_command(platform::Desktop* desktop, const nlohmann::json& values,
                    const CommandReply& reply) {
  const Arguments arguments(values, "plugin:opener|reveal_item_in_dir");
  Result<std::string> path = arguments.text("path");
  if (!path) return reject_with_text(reply, path.error().text);
  // A relative path would be taken against the process's working directory, so it is refused
  // before the file system is asked.
  if (!std::filesystem::path(*path).is_absolute()) {
    return reject_with_text(reply, arguments.invalid("path", "an absolute path").text);
  }
  std::error_code error;
  // The error_code overload returns false on a failed lookup instead of throwing, so such a path
  // gets the same answer as an absent one.
  if (!std::filesystem::exists(*path, error)) {
    return reject_with_text(reply, "The path " + *path + " does not exist.");
  }
  if (!desktop) return reject_with_text(reply, "The desktop is not available.");
  // The callback holds its own copy of the reply, because it may run after this function has
  // returned.
  desktop->reveal_in_file_manager(std::filesystem::path(*path).lexically_normal(),
                                  [reply](Result<void> shown) {
                                    if (!shown) return reject_with_text(reply, shown.error().text);
                                    reply->resolve("null");
                                  });
}

}  // namespace

bool url_in_opener_scope(std::string_view url) {
  return std::any_of(url_scope.begin(), url_scope.end(),
                     [&](std::string_view pattern) { return matches_pattern(url, pattern); });
}

Facility opener_facility(OpenUrl open_url, platform::Desktop* desktop) {
  return Facility{
      .name = "opener",
      .commands = {"open_url", "reveal_item_in_dir"},
      .check_scope = check_opener_scope,
      .handle =
          [open_url = std::move(open_url), desktop](std::string_view command,
                                                    const nlohmann::json& arguments,
                                                    const CommandReply& reply) {
            // Whatever is not a reveal is handled as open_url, so a further command needs its own
            // branch here.
            if (command == "reveal_item_in_dir") return reveal_command(desktop, arguments, reply);
            open_url_command(open_url, arguments, reply);
          },
  };
}

}  // namespace tindrel::commands
