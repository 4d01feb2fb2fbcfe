#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::commands {

// Whether "plugin:opener|open_url" may open `url`: "mailto:*", "tel:*",
// "http://*" or "https://*" against its full text.
bool url_in_opener_scope(std::string_view url);

// The text "plugin:opener|open_url" hands the desktop, read once from the
// page's arguments and checked as it is: the desktop gets exactly this text.
// Refused with the common argument texts when `url` is missing or no text,
// with "The url to open may not hold spaces or control characters." when it
// holds one (a line break or a NUL would end it early, or add to it, on the
// way to the desktop's handler), and with "Not allowed to open url {url}"
// outside the scope.
Result<std::string> url_to_open(const nlohmann::json& arguments);

}  // namespace tindrel::commands
