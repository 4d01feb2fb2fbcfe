#pragma once

#include <asio/awaitable.hpp>

#include <functional>

#include "shell/async/run_time.h"
#include "shell/base/app_handle.h"

namespace tindrel {

using StartupTask = std::function<asio::awaitable<void>(AppHandle app)>;

// Runs once on the main thread after the configured windows exist: starts the
// task detached and returns at once. It never fails.
void run_setup_hook(const AppHandle& app, async::RunTime& run_time, const StartupTask& task);

// The task the hook starts at every launch.
asio::awaitable<void> startup_task(AppHandle app);

}  // namespace tindrel
