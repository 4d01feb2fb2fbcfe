#pragma once

#include <string_view>

namespace tindrel::commands {

// Whether "plugin:opener|open_url" may open `url`: "mailto:*", "tel:*",
// "http://*" or "https://*" against its full text.
bool url_in_opener_scope(std::string_view url);

}  // namespace tindrel::commands
