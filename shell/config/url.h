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
  // The interface of a scoped IPv6 host, as in http://[fe80::1%25eth0]/.
  std::optional<std::string> zone_id;
};

Result<Url> parse_url(std::string_view text);

}  // namespace tindrel
