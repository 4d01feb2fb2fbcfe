#pragma once

#include <filesystem>
#include <string>

#include "shell/base/result.h"

namespace tindrel::system {

// The file's bytes, read whole and closed at once; or "Could not read {path}: {reason}",
// also for anything but a regular file (a directory, a FIFO, a device).
tindrel::Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace tindrel::system
