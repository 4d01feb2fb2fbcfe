#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "shell/base/result.h"

namespace tindrel::system {

// The file's bytes, read whole and closed at once; or "Could not read {path}: {reason}",
// also for anything but a regular file (a directory, a FIFO, a device).
tindrel::Result<std::string> read_whole_file(const std::filesystem::path& path);

// As above, but nothing (std::nullopt) for a file larger than `max_bytes`:
// its size is known from the file system, so it is not read at all, and one
// that grows while it is read stops being read one chunk past the limit.
tindrel::Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path,
                                                            std::size_t max_bytes);

}  // namespace tindrel::system
