#include "shell/engine/early_connect.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <optional>

namespace tindrel::engine {

// Its fields are touched only by coroutines running on its strand, so the
// start task and the first call need no lock between them.
struct EarlyConnect {
  EarlyConnect(asio::any_io_executor executor, SteadyNow clock)
      : strand(asio::make_strand(std::move(executor))),
        ended(strand, std::chrono::steady_clock::time_point::max()),
        now(std::move(clock)) {}

  asio::strand<asio::any_io_executor> strand;
  // Never expires on its own: cancelled once the outcome is in.
  asio::steady_timer ended;
  SteadyNow now;
  std::optional<tindrel::Result<EngineConnection>> outcome;
  std::chrono::steady_clock::time_point ended_at;
  // Set before the work is spawned, so every coroutine on the strand sees it.
  bool begun = false;
  bool taken = false;
};

namespace {

using Outcome = std::optional<tindrel::Result<EngineConnection>>;

asio::awaitable<void> run_early(std::shared_ptr<EarlyConnect> early, ConnectTask connect) {
  Outcome outcome;
  try {
    outcome = co_await connect();
  } catch (const std::exception& error) {
    outcome = tindrel::fail(std::string("Tindrel Engine connection failed: ") + error.what());
  }
  auto deliver = [early, &outcome]() -> asio::awaitable<void> {
    early->outcome = std::move(outcome);
    early->ended_at = early->now();
    early->ended.cancel();
    co_return;
  };
  // Named, not a temporary inside the co_await: g++ 12 destroys such
  // temporaries twice.
  auto delivering = asio::co_spawn(early->strand, deliver, asio::use_awaitable);
  co_await std::move(delivering);
}

// On the strand: the early outcome for the first caller, nothing for the rest.
asio::awaitable<Outcome> take(std::shared_ptr<EarlyConnect> early) {
  if (!early->begun || early->taken) co_return std::nullopt;
  early->taken = true;
  if (!early->outcome) {
    asio::error_code cancelled;
    co_await early->ended.async_wait(asio::redirect_error(asio::use_awaitable, cancelled));
  }
  if (early->now() - early->ended_at > kEarlyOutcomeLifetime) co_return std::nullopt;
  co_return std::move(early->outcome);
}

}  // namespace

std::shared_ptr<EarlyConnect> early_connect_on(asio::any_io_executor executor, SteadyNow now) {
  return std::make_shared<EarlyConnect>(std::move(executor), std::move(now));
}

void begin_early_connect(const std::shared_ptr<EarlyConnect>& early, ConnectTask connect) {
  if (early->begun) return;
  early->begun = true;
  asio::co_spawn(early->strand.get_inner_executor(), run_early(early, std::move(connect)),
                 asio::detached);
}

asio::awaitable<tindrel::Result<EngineConnection>> join_early_connect(
    std::shared_ptr<EarlyConnect> early, ConnectTask connect) {
  if (early) {
    auto taking = asio::co_spawn(early->strand, take(early), asio::use_awaitable);
    Outcome taken = co_await std::move(taking);
    if (taken) co_return std::move(*taken);
  }
  co_return co_await connect();
}

}  // namespace tindrel::engine
