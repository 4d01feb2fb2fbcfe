#pragma once

#include <filesystem>
#include <string>

#include "shell/result.h"

namespace tindrel::engine {

// The file's bytes, read whole and closed at once; or "Could not read {path}: {reason}".
tindrel::Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tindrel::engine
