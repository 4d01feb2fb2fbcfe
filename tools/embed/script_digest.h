#pragma once

#include <string>
#include <string_view>

namespace tindrel::embed {

// "'sha256-" + standard base64 of the SHA-256 of `bytes` + "'", the source
// form a content security policy admits a script by.
std::string script_digest(std::string_view bytes);

}  // namespace tindrel::embed
