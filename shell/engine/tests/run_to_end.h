#pragma once

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <optional>

namespace tindrel::engine::testing {

// Runs one coroutine on its own event loop and returns its value. The result
// is taken inside a wrapper because co_spawn's completion handler would need
// a default-constructible value.
template <typename T>
T run_to_end(asio::awaitable<T> work) {
  asio::io_context io;
  std::optional<T> out;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { out.emplace(co_await std::move(work)); },
      asio::detached);
  io.run();
  return std::move(*out);
}

}  // namespace tindrel::engine::testing
