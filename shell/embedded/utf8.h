#pragma once

#include <string>
#include <string_view>

namespace tindrel {

// `bytes` with every invalid UTF-8 sequence replaced by U+FFFD (each maximal
// invalid subpart becomes one replacement character).
std::string valid_utf8(std::string_view bytes);

}  // namespace tindrel
