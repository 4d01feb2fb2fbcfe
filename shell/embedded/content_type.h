#pragma once

#include <string_view>

namespace tindrel {

// Pages, scripts, style sheets and JSON by the key's extension; anything else
// by recognising the bytes' format, else "application/octet-stream".
std::string_view content_type(std::string_view key, std::string_view bytes);

}  // namespace tindrel
