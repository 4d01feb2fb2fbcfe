#pragma once

// The engine link's work begun at process start: discovery, probe and, when no
// engine answers, the launch. The page asks for the engine only once its
// scripts have run, about half a second after exec; by then an engine launched
// here is on its way up. The page's first engine_connect joins this work
// instead of starting its own; every later call connects on its own.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <functional>
#include <memory>

#include "shell/base/result.h"
#include "shell/engine/engine_connection.h"

namespace tindrel::engine {

// An outcome older than this is not handed to the first call: the engine found
// may have gone since, and a fresh connect costs one probe.
inline constexpr std::chrono::milliseconds kEarlyOutcomeLifetime{2000};

using ConnectTask = std::function<asio::awaitable<tindrel::Result<EngineConnection>>()>;
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

struct EarlyConnect;

// Where the first call will look for the early work; nothing runs yet.
std::shared_ptr<EarlyConnect> early_connect_on(asio::any_io_executor executor,
                                               SteadyNow now = std::chrono::steady_clock::now);

// Starts `connect` now, once, and keeps its outcome for the first call.
void begin_early_connect(const std::shared_ptr<EarlyConnect>& early, ConnectTask connect);

// The first call waits for the early work if it still runs and takes its
// outcome, unless that ended more than kEarlyOutcomeLifetime ago; then, and
// for every later call or when no early work was begun, it runs `connect`
// itself.
asio::awaitable<tindrel::Result<EngineConnection>> join_early_connect(
    std::shared_ptr<EarlyConnect> early, ConnectTask connect);

}  // namespace tindrel::engine
