#pragma once

// A cheap, copyable, thread-safe reference to the running application. Every
// member is safe to call from any thread.

#include <filesystem>
#include <functional>
#include <string>

#include "shell/base/result.h"

namespace tindrel {

struct AppHandle {
  // The package version printed in semantic-version form.
  std::string version;
  // "../Resources" beside the running executable's directory.
  std::function<Result<std::filesystem::path>()> resource_directory;
  // Runs the closure on the main thread.
  std::function<void(std::function<void()>)> run_on_main_thread;
  // Starts the application anew and ends this process with status 0.
  std::function<void()> restart;
};

}  // namespace tindrel
