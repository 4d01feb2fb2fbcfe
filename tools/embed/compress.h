#pragma once

#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel::embed {

// Brotli at its highest quality, tuned for text or fonts by the key's
// extension.
Result<std::string> brotli_compress(std::string_view key, std::string_view bytes);

}  // namespace tindrel::embed
