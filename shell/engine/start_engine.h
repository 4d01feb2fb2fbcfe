#pragma once

// Launches the engine that ships in the bundle and lets it go: it is not
// waited for, watched or stopped, and it outlives the application.

#include <filesystem>
#include <string>
#include <vector>

#include "shell/base/app_handle.h"
#include "shell/base/result.h"

namespace tindrel::engine {

struct EngineCommand {
  std::filesystem::path runtime;
  std::vector<std::string> arguments;
};

// RESOURCES/desktop-runtime/node with the script
// RESOURCES/desktop-runtime/engine/dist/index.js, "--release-version", version.
EngineCommand engine_command(const std::filesystem::path& resources, const std::string& version);

// "Could not find Desktop resources: {reason}" or "Tindrel Engine did not start: {reason}".
// A runtime that starts and then fails (say, the script is missing) is a success here.
tindrel::Result<void> start_engine(const tindrel::AppHandle& app);

}  // namespace tindrel::engine
