#pragma once

// The page's one command: hand it a live production engine, launching the
// bundled one when none answers and waiting for it a bounded time.

#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <optional>

#include "shell/base/app_handle.h"
#include "shell/base/result.h"
#include "shell/engine/engine_connection.h"
#include "shell/engine/launch_record.h"

namespace tindrel::engine {

inline constexpr int kAttemptsAfterLaunch = 50;
inline constexpr std::chrono::milliseconds kWaitAfterAttempt{100};
// The whole call, probes included: an engine that accepts and never answers
// cannot stretch the five seconds the reply promises.
inline constexpr std::chrono::milliseconds kConnectDeadline{5000};

// connect_with(engine_steps(app, process_launch_record())). Replies with the
// record exactly as read, or with the launcher's failure text, or with
// "Tindrel Engine did not start within 5 seconds.". Each probe waits at most
// kProbeTimeLimit or what is left of kConnectDeadline, whichever is less, and
// a probe that runs out counts as one failed attempt.
// Callers co_spawn it inside a wrapper coroutine: Result has no default
// value, which co_spawn's completion handler would need.
asio::awaitable<tindrel::Result<EngineConnection>> engine_connect(tindrel::AppHandle app);

// The pieces engine_connect is made of, so that a caller can count attempts
// and waits without measuring time.
struct ConnectSteps {
  // One connect attempt whose probe waits at most the given time.
  std::function<asio::awaitable<std::optional<EngineConnection>>(std::chrono::milliseconds)>
      attempt;
  std::function<tindrel::Result<void>()> launch;
  std::function<asio::awaitable<void>(std::chrono::milliseconds)> wait;
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The real steps: connected_engine, a launch that skips itself while another
// invocation's launch is still young (see launch_record.h), a timer wait that
// holds no thread.
ConnectSteps engine_steps(tindrel::AppHandle app, LaunchRecord& launches);

// First attempt; launch; up to kAttemptsAfterLaunch attempts, each failed one
// followed by a wait of kWaitAfterAttempt; all of it within kConnectDeadline
// of the start, the last wait cut short where the deadline falls.
asio::awaitable<tindrel::Result<EngineConnection>> connect_with(ConnectSteps steps);

}  // namespace tindrel::engine
