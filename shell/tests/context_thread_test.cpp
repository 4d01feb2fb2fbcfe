/*
 * Checks that run_on_context_thread runs its callback on another thread with a large enough stack
 * and hands back what became of it. The outer Result holds in all cases here, even when the
 * callback fails or throws; the inner one carries the value or the error text.
 */
#include "shell/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <thread>

namespace tindrel {
namespace {

TEST(ContextThread, builds_on_another_thread_with_an_8_mib_stack_and_hands_back_its_result) {
  const auto caller = std::this_thread::get_id();
  std::size_t stack_size = 0;
  Result<Result<int>> outcome = run_on_context_thread<int>([&]() -> Result<int> {
    EXPECT_NE(std::this_thread::get_id(), caller);
    // The attributes are those of the calling thread, so they have to be read inside the callback.
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack_size);
    pthread_attr_destroy(&attributes);
    return 42;
  });
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(*outcome);
  EXPECT_EQ(outcome->value(), 42);
  EXPECT_GE(stack_size, context_thread_stack_size);
}

TEST(ContextThread, a_failed_or_throwing_construction_comes_back_as_its_text) {
  Result<Result<int>> failed =
      run_on_context_thread<int>([]() -> Result<int> { return fail("no version"); });
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->error().text, "no version");

  Result<Result<int>> threw =
      run_on_context_thread<int>([]() -> Result<int> { throw std::runtime_error("bad record"); });
  ASSERT_TRUE(threw);
  // The exception must not escape the thread: it becomes a failure of the inner Result, with
  // what() as its text.
  ASSERT_FALSE(*threw);
  EXPECT_EQ(threw->error().text, "bad record");
}

}  // namespace
}  // namespace tindrel
