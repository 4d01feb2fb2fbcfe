#pragma once

#include <optional>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::embed {

// The text between the tags of the page's one <script> element without a
// src attribute; nothing when the page has none. More than one, or one left
// open, is a failure: the page's policy admits exactly one inline script.
Result<std::optional<std::string_view>> find_inline_script(std::string_view html);

}  // namespace tindrel::embed
