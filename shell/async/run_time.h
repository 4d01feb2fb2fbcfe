#pragma once

// The shell's asynchronous run time: a small worker pool whose timers hold no
// thread while they wait. Tasks are detached; nobody joins them, and the
// process may end while some are still suspended.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <cstddef>

namespace tindrel::async {

class RunTime {
 public:
  explicit RunTime(std::size_t worker_threads = 4);
  RunTime(const RunTime&) = delete;
  RunTime& operator=(const RunTime&) = delete;

  asio::any_io_executor executor();

  // Starts the task on the pool and forgets it. An escaping exception ends
  // only that task.
  void spawn(asio::awaitable<void> task);

 private:
  asio::thread_pool pool_;
};

// Suspends the calling task without holding a worker thread.
asio::awaitable<void> sleep_for(std::chrono::milliseconds duration);

}  // namespace tindrel::async
