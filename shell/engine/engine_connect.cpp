/*
 * Finds a running engine or starts one and polls until it answers. connect_with holds the sequence
 * and its time limits and reaches the outside only through the steps it is given; engine_steps
 * binds those to the real probe, launcher and timer. The launch record is shared between calls, so
 * that overlapping ones do not each start an engine.
 */
#include "shell/engine/engine_connect.h"

#include <algorithm>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "shell/engine/connected_engine.h"
#include "shell/engine/engine_responds.h"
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
  // A refused claim is reported as success, so that connect_with goes on to poll for the engine
  // another call is starting.
  if (!claim_launch(launches, now, previous)) return tindrel::Done{};  // just poll
  auto started = start_engine(app);
  if (!started) release_launch(launches, now, previous);
  return started;
}

}  // namespace

// The steps keep a reference to launches, which must outlive them.
ConnectSteps engine_steps(tindrel::AppHandle app, LaunchRecord& launches) {
  return {
      [&launches](std::chrono::milliseconds probe_bound)
          -> asio::awaitable<std::optional<EngineConnection>> {
        auto found = co_await connected_engine(probe_bound);
        if (found) launch_settled(launches, std::chrono::steady_clock::now());
        co_return found;
      },
      [app = std::move(app), &launches] { return launch_unless_launching(app, launches); },
      timer_wait,
  };
}

asio::awaitable<tindrel::Result<EngineConnection>> connect_with(ConnectSteps steps) {
  using std::chrono::milliseconds;
  const auto deadline = steps.now() + kConnectDeadline;
  auto left = [&] {
    // The cast drops fractions, so less than 1 ms left counts as zero and ends the loop below.
    return std::max(milliseconds::zero(),
                    std::chrono::duration_cast<milliseconds>(deadline - steps.now()));
  };
  auto probe_bound = [&] { return std::min(kProbeTimeLimit, left()); };

  if (auto found = co_await steps.attempt(probe_bound())) co_return std::move(*found);

  if (auto launched = steps.launch(); !launched) co_return launched.error();

  for (int attempt = 0; attempt < kAttemptsAfterLaunch; ++attempt) {
    // If probes use their full second and launching takes no time, rounds start at 1000, 2100,
    // 3200 and 4300 ms, and the last probe gets only 700 ms.
    const milliseconds bound = probe_bound();
    if (bound <= milliseconds::zero()) break;
    if (auto found = co_await steps.attempt(bound)) co_return std::move(*found);
    const milliseconds pause = std::min(kWaitAfterAttempt, left());
    if (pause <= milliseconds::zero()) break;
    co_await steps.wait(pause);
  }
  co_return tindrel::fail("Tindrel Engine did not start within 5 seconds.");
}

asio::awaitable<tindrel::Result<EngineConnection>> engine_connect(tindrel::AppHandle app) {
  co_return co_await connect_with(engine_steps(std::move(app), process_launch_record()));
}

}  // namespace tindrel::engine
