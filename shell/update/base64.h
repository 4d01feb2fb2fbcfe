#pragma once

// Standard base64 with canonical "=" padding, decoded strictly.

#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::update {

// Fails with the offending symbol and its offset, a wrong length, or padding
// that is not canonical.
Result<std::string> decode_base64(std::string_view text);

std::string encode_base64(std::string_view bytes);

}  // namespace tindrel::update
