#pragma once

#include <optional>
#include <string>

#include "shell/embedded/embedded_files.h"

namespace tindrel {

// The entry's uncompressed bytes; nothing when they do not decode to exactly
// the recorded size.
std::optional<std::string> decompress(const EmbeddedFile& file);

}  // namespace tindrel
