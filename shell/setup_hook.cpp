#include "shell/setup_hook.h"

namespace tindrel {

void run_setup_hook(const AppHandle& app, async::RunTime& run_time, const StartupTask& task) {
  run_time.spawn(task(app));
}

asio::awaitable<void> startup_task(AppHandle app) {
  // FIXME: check for an update here once the updater can.
  co_return;
}

}  // namespace tindrel
