#include "shell/restart.h"

#include "shell/bundle/bundle_paths.h"
#include "shell/platform/platform.h"
#include "shell/startup_failure.h"

namespace tindrel {

void restart_with(const RestartSteps& steps, const std::vector<std::string>& arguments) {
  if (auto running = steps.executable_path()) {
    if (auto target = restart_executable_for(*running)) {
      // Nobody is left to tell when the start fails: the process ends either way.
      (void)steps.start(*target, arguments);
    }
  }
  steps.exit(0);
}

void restart_application(const std::vector<std::string>& arguments) {
  // By the path it was started with: an update has put the new bundle there,
  // while the running file now lies in the old one.
  restart_with(
      RestartSteps{platform::launch_executable_path, platform::start_replacement, exit_now},
      arguments);
  exit_now(0);
}

}  // namespace tindrel
