#pragma once

// From a request path to the asset keys that may answer it.

#include <string>
#include <string_view>

namespace tindrel {

// Percent-decodes `text` as UTF-8. Invalid byte sequences become U+FFFD; a
// '%' not followed by two hex digits stays as it is.
std::string percent_decode_utf8(std::string_view text);

// The file name a request path asks for: one trailing "/" removed, decoded,
// a leading "/" removed, "index.html" when nothing is left.
std::string requested_name(std::string_view request_path);

// The asset key of a name: the name with "/" in front unless it has one.
std::string asset_key(std::string_view name);

// The keys to try for a name, in order: the name, name + ".html",
// name + "/index.html", then the start page. Made one at a time, since the
// first one nearly always answers.
constexpr std::size_t candidate_key_count = 4;
std::string candidate_key(std::string_view name, std::size_t index);

}  // namespace tindrel
