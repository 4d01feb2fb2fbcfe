#pragma once

// The engine's discovery file, read strictly: one JSON object with `address`,
// `buildType` and `token` each exactly once as strings; other members skipped.

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "shell/base/result.h"
#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

// The engine writes a few hundred bytes; a file larger than this is no
// discovery file and is not read.
inline constexpr std::size_t kMaxDiscoveryBytes = 64 * 1024;

// Reads discovery_file_path() afresh; nothing is cached. Beyond the format,
// the file must be at most kMaxDiscoveryBytes long and its address must name
// this machine's loopback (names_loopback_host): the probe sends the token
// there, and the page uses it.
tindrel::Result<EngineConnection> read_discovery();

tindrel::Result<EngineConnection> read_discovery_file(const std::filesystem::path& path);

// "Tindrel Engine discovery is invalid: {what and where}" on any departure from the format.
tindrel::Result<EngineConnection> parse_discovery(std::string_view bytes);

// The record as parsed, or invalid when its address is not on the loopback.
tindrel::Result<EngineConnection> require_loopback(EngineConnection record);

}  // namespace tindrel::engine
