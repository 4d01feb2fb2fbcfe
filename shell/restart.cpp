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
  restart_with(RestartSteps{platform::executable_path, platform::start_detached, exit_now},
               arguments);
  exit_now(0);
}

}  // namespace tindrel
