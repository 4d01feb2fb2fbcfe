#include "shell/engine/engine_connect.h"

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "shell/engine/connected_engine.h"
#include "shell/engine/start_engine.h"

namespace tindrel::engine {
namespace {

asio::awaitable<void> timer_wait(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

tindrel::Result<void> launch_unless_launching(const tindrel::AppHandle& app,
                                              LaunchRecord& launches) {
  auto now = std::chrono::steady_clock::now();
  std::int64_t previous = 0;
  if (!claim_launch(launches, now, previous)) return tindrel::Done{};  // just poll
  auto started = start_engine(app);
  if (!started) release_launch(launches, now, previous);
  return started;
}

}  // namespace

ConnectSteps engine_steps(tindrel::AppHandle app, LaunchRecord& launches) {
  return {
      [&launches]() {
        auto found = connected_engine();
        if (found) launch_settled(launches);
        return found;
      },
      [app = std::move(app), &launches] { return launch_unless_launching(app, launches); },
      timer_wait,
  };
}

asio::awaitable<tindrel::Result<EngineConnection>> connect_with(ConnectSteps steps) {
  if (auto found = steps.attempt()) co_return std::move(*found);

  if (auto launched = steps.launch(); !launched) co_return launched.error();

  for (int attempt = 0; attempt < kAttemptsAfterLaunch; ++attempt) {
    if (auto found = steps.attempt()) co_return std::move(*found);
    co_await steps.wait(kWaitAfterAttempt);
  }
  co_return tindrel::fail("Tindrel Engine did not start within 5 seconds.");
}

asio::awaitable<tindrel::Result<EngineConnection>> engine_connect(tindrel::AppHandle app) {
  co_return co_await connect_with(engine_steps(std::move(app), process_launch_record()));
}

}  // namespace tindrel::engine
