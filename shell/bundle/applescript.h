#pragma once

#include <string>
#include <string_view>

namespace tindrel {

// An AppleScript string literal holding exactly `text`: double quotes around
// it, backslash and double quote escaped with a backslash.
std::string applescript_quoted(std::string_view text);

}  // namespace tindrel
