#pragma once

// A configured endpoint turned into the URL asked for the release manifest.

#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/config/url.h"
#include "shell/update/platform_words.h"

namespace tindrel::update {

// Control characters, "+", DEL and every byte above 0x7F as %XX; all else as is.
std::string percent_encode_version(std::string_view version);

// Replaces the placeholders in both spellings (percent-encoded braces first,
// then plain ones) and parses the result; a result that does not parse fails
// with the URL parser's text.
Result<Url> expand_endpoint(const Url& endpoint, std::string_view current_version,
                            const PlatformWords& words);

}  // namespace tindrel::update
