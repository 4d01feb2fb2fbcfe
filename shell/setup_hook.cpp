#include "shell/setup_hook.h"

#include <thread>

#include "shell/system/background_priority.h"
#include "shell/update/update_task.h"

namespace tindrel {

void run_setup_hook(const AppHandle& app, async::RunTime& run_time, const StartupTask& task) {
  run_time.spawn(task(app));
}

asio::awaitable<void> startup_task(AppHandle app) {
  // The download has no time-out and the installation blocks on the disk: a
  // thread of its own, so that no worker of the pool is held for it.
  std::thread([app = std::move(app)] {
    system::lower_this_thread_priority();
    update::check_for_update(app);
  }).detach();
  co_return;
}

}  // namespace tindrel
