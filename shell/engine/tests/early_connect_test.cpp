/*
 * Checks that connection work begun at start-up is handed to one caller of join_early_connect, and
 * that other callers run the connect they brought. The two outcomes carry different tokens, so the
 * token in a reply tells which connect produced it, and counters tell how many connects ran. One
 * test drives an io_context with a clock moved by hand, one lets twenty calls compete on a
 * four-thread pool, and one covers a null handle and a handle on which nothing was begun.
 */
#include "shell/engine/early_connect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tindrel::engine {
namespace {

using namespace std::chrono_literals;

const EngineConnection kFoundAtStart{"http://127.0.0.1:4567", "production", "at-start"};
const EngineConnection kFoundByCall{"http://127.0.0.1:4567", "production", "by-call"};

// A connect that takes `takes` of real time, counts itself and gives `outcome`.
ConnectTask counted(int& count, Result<EngineConnection> outcome, std::chrono::milliseconds takes) {
  return [&count, outcome, takes]() -> asio::awaitable<Result<EngineConnection>> {
    // The count goes up when the coroutine body runs, not when counted() is called, so a task that
    // is handed to join but never run adds nothing.
    ++count;
    asio::steady_timer timer(co_await asio::this_coro::executor, takes);
    // Even with 0ms the completion goes through the executor, so the coroutine suspends here
    // instead of finishing in one go.
    co_await timer.async_wait(asio::use_awaitable);
    co_return outcome;
  };
}

// Folds a token or an error text into one string, so that successes and failures can be compared
// in the same list.
std::string described(const Result<EngineConnection>& reply) {
  return reply ? reply.value().token : reply.error().text;
}

struct JoinCase {
  const char* name;
  Result<EngineConnection> at_start;
  std::chrono::milliseconds start_takes;
  // Whether the page's calls come after the work begun at start has ended,
  // and how much later by the clock.
  bool after_it_ended;
  std::chrono::milliseconds later;
  std::vector<std::string> replies;  // of two calls, one after the other
  int connects;                      // the one at start included
};

TEST(EarlyConnect, TheFirstCallTakesTheWorkBegunAtStartAndLaterCallsConnectOnTheirOwn) {
  const JoinCase cases[] = {
      {"first call while the start's connect still runs",
       kFoundAtStart,
       30ms,
       false,
       0ms,
       {"at-start", "by-call"},
       2},
      {"first call soon after it ended",
       kFoundAtStart,
       0ms,
       true,
       1500ms,
       {"at-start", "by-call"},
       2},
      {"first call long after it ended: the engine may have gone",
       kFoundAtStart,
       0ms,
       true,
       2500ms,
       {"by-call", "by-call"},
       3},
      {"a failure at start reaches the first call",
       fail("Tindrel Engine did not start: no runtime"),
       10ms,
       false,
       0ms,
       {"Tindrel Engine did not start: no runtime", "by-call"},
       2},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.name);
    asio::io_context io;
    // The early work reads this variable by reference, so adding to it ages a finished result
    // without sleeping. The timers inside counted() still run on real time.
    auto clock = std::chrono::steady_clock::time_point{1000s};
    int connects = 0;
    auto early = early_connect_on(io.get_executor(), [&clock] { return clock; });
    begin_early_connect(early, counted(connects, c.at_start, c.start_takes));
    if (c.after_it_ended) {
      // Only the work begun at start is queued here, so run() returns once it has ended. That
      // leaves the context stopped, and without restart() the later run() would return at once
      // with no replies.
      io.run();
      io.restart();
      clock += c.later;
    }
    std::vector<std::string> replies;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          for (int call = 0; call < 2; ++call) {
            // The early handle is shared by both calls. In the 2500ms case neither call takes the
            // old result, so the count is one connect at start plus two by call, 3; at 1500ms the
            // first call takes it and the count is 2.
            auto joined = join_early_connect(early, counted(connects, kFoundByCall, 0ms));
            replies.push_back(described(co_await std::move(joined)));
          }
        },
        asio::detached);
    io.run();
    EXPECT_EQ(replies, c.replies);
    EXPECT_EQ(connects, c.connects);
  }
}

TEST(EarlyConnect, OfManyCallsAtOnceOnAPoolOnlyOneTakesTheWorkBegunAtStart) {
  asio::thread_pool pool(4);
  auto early = early_connect_on(pool.get_executor());
  int at_start_connects = 0;
  begin_early_connect(early, counted(at_start_connects, kFoundAtStart, 30ms));
  std::mutex guard;
  std::vector<std::string> replies;
  constexpr int calls = 20;
  for (int call = 0; call < calls; ++call) {
    asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
          ConnectTask by_call = []() -> asio::awaitable<Result<EngineConnection>> {
            co_return kFoundByCall;
          };
          auto joined = join_early_connect(early, std::move(by_call));
          auto reply = described(co_await std::move(joined));
          // Locked only after the await has finished, so the mutex is never held while the
          // coroutine is suspended.
          std::lock_guard lock(guard);
          replies.push_back(reply);
        },
        asio::detached);
  }
  // Waits for the spawned coroutines, which hold references to these locals; after it the replies
  // and the plain int counter can be read without a lock.
  pool.join();
  ASSERT_EQ(replies.size(), static_cast<std::size_t>(calls));
  EXPECT_EQ(std::count(replies.begin(), replies.end(), "at-start"), 1);
  EXPECT_EQ(at_start_connects, 1);
}

TEST(EarlyConnect, WithoutWorkBegunAtStartACallConnects) {
  asio::io_context io;
  // A start that failed before the work began must not leave the page waiting.
  for (auto early : {std::shared_ptr<EarlyConnect>(), early_connect_on(io.get_executor())}) {
    int connects = 0;
    std::string reply;
    asio::co_spawn(
        io,
        [&]() -> asio::awaitable<void> {
          auto joined = join_early_connect(early, counted(connects, kFoundByCall, 0ms));
          reply = described(co_await std::move(joined));
        },
        asio::detached);
    io.run();
    // The context is shared by both passes of the loop and must be made runnable again for the
    // second.
    io.restart();
    EXPECT_EQ(reply, "by-call");
    EXPECT_EQ(connects, 1);
  }
}

}  // namespace
}  // namespace tindrel::engine
