#pragma once

// The engine's discovery file, read strictly: one JSON object with `address`,
// `buildType` and `token` each exactly once as strings; other members skipped.

#include <filesystem>
#include <string_view>

#include "shell/base/result.h"
#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

// Reads discovery_file_path() afresh; nothing is cached.
tindrel::Result<EngineConnection> read_discovery();

tindrel::Result<EngineConnection> read_discovery_file(const std::filesystem::path& path);

// "Tindrel Engine discovery is invalid: {what and where}" on any departure from the rules.
tindrel::Result<EngineConnection> parse_discovery(std::string_view bytes);

}  // namespace tindrel::engine
