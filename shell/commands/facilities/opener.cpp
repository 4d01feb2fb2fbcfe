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

bool is_space_or_control(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7f;
}

void open_url_command(const OpenUrl& open_url, const nlohmann::json& arguments,
                      const CommandReply& reply) {
  Result<std::string> url = url_to_open(arguments);
  if (!url) return reject_with_text(reply, url.error().text);
  if (auto opened = open_url(*url); !opened) {
    reject_with_text(reply, opened.error().text);
  } else {
    reply->resolve("null");
  }
}

void reveal_command(platform::Desktop& desktop, const nlohmann::json& values,
                    const CommandReply& reply) {
  const Arguments arguments(values, "plugin:opener|reveal_item_in_dir");
  Result<std::string> path = arguments.text("path");
  if (!path) return reject_with_text(reply, path.error().text);
  if (!std::filesystem::path(*path).is_absolute()) {
    return reject_with_text(reply, arguments.invalid("path", "an absolute path").text);
  }
  std::error_code error;
  if (!std::filesystem::exists(*path, error)) {
    return reject_with_text(reply, "The path " + *path + " does not exist.");
  }
  desktop.reveal_in_file_manager(std::filesystem::path(*path).lexically_normal(),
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

Result<std::string> url_to_open(const nlohmann::json& arguments) {
  Result<std::string> url = Arguments(arguments, "plugin:opener|open_url").text("url");
  if (!url) return url.error();
  if (std::any_of(url->begin(), url->end(), is_space_or_control)) {
    return fail("The url to open may not hold spaces or control characters.");
  }
  if (!url_in_opener_scope(*url)) return fail("Not allowed to open url " + *url);
  return url;
}

Facility opener_facility(OpenUrl open_url, platform::Desktop& desktop) {
  return Facility{
      .name = "opener",
      .commands = {"open_url", "reveal_item_in_dir"},
      .handle =
          [open_url = std::move(open_url), &desktop](std::string_view command,
                                                     const nlohmann::json& arguments,
                                                     const CommandReply& reply) {
            if (command == "reveal_item_in_dir") return reveal_command(desktop, arguments, reply);
            open_url_command(open_url, arguments, reply);
          },
  };
}

}  // namespace tindrel::commands
