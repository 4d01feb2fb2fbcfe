#pragma once

// Absolute URLs, parsed by libcurl's URL parser.

#include <optional>
#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel {

struct Url {
  // The URL as the parser writes it back (the scheme in lower case).
  std::string text;
  std::string scheme;
  std::string host;
  std::optional<std::string> port;
  std::string path;
};

Result<Url> parse_url(std::string_view text);

}  // namespace tindrel
