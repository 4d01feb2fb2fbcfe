/*
 * Builds the command for the bundled engine from the resource directory and the application's
 * version, then spawns it detached; a failure at either step comes back with its own prefix.
 */
#include "shell/engine/start_engine.h"

#include "shell/system/spawn_detached.h"

namespace tindrel::engine {

EngineCommand engine_command(const std::filesystem::path& resources, const std::string& version) {
  std::filesystem::path runtime_directory = resources / "desktop-runtime";
  std::filesystem::path script = runtime_directory / "engine" / "dist" / "index.js";
  // The script comes first: node would take options placed before it as its own.
  return {runtime_directory / "node", {script.string(), "--release-version", version}};
}

tindrel::Result<void> start_engine(const tindrel::AppHandle& app) {
  // Tested before the call, so an unset callable is reported apart from one that fails.
  if (!app.resource_directory) {
    return tindrel::fail(
        "Could not find Desktop resources: the application has no resource directory");
  }
  auto resources = app.resource_directory();
  if (!resources) return tindrel::fail_with("Could not find Desktop resources", resources.error());

  EngineCommand command = engine_command(*resources, app.version);
  auto started = system::spawn_detached(command.runtime, command.arguments);
  if (!started) return tindrel::fail_with("Tindrel Engine did not start", started.error());
  return tindrel::Done{};
}

}  // namespace tindrel::engine
