/*
 * Runs detached coroutines on a thread pool and suspends them on timers.
 */
#include "shell/async/run_time.h"

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace tindrel::async {

RunTime::RunTime(std::size_t worker_threads) : pool_(worker_threads) {}

asio::any_io_executor RunTime::executor() { return pool_.get_executor(); }

void RunTime::spawn(asio::awaitable<void> task) {
  asio::co_spawn(pool_, std::move(task), asio::detached);
}

asio::awaitable<void> sleep_for(std::chrono::milliseconds duration) {
  // The timer lives in the coroutine's frame, so it survives the suspension, and it uses the
  // executor the task already runs on.
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace tindrel::async
