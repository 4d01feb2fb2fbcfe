#pragma once

// The application context is built on a thread of its own with a large stack
// while the main thread waits for it.

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>

#include "shell/base/result.h"

namespace tindrel {

inline constexpr std::size_t context_thread_stack_size = 8388608;

namespace detail {
// Runs the work on a new thread with the large stack and joins it. Fails only
// when the thread cannot be created.
Result<void> run_with_large_stack(const std::function<void()>& work);
}  // namespace detail

// The outer failure, "unable to create thread with 8MiB stack: {system
// error}", means nothing ran; the inner result is the work's own, with an
// escaping exception turned into its failure text.
template <typename T>
Result<Result<T>> run_on_context_thread(const std::function<Result<T>()>& work) {
  std::optional<Result<T>> outcome;
  Result<void> started = detail::run_with_large_stack([&] {
    try {
      outcome.emplace(work());
    } catch (const std::exception& error) {
      outcome.emplace(fail(error.what()));
    } catch (...) {
      outcome.emplace(fail("an unknown exception ended the construction"));
    }
  });
  if (!started) return started.error();
  return std::move(*outcome);
}

}  // namespace tindrel
