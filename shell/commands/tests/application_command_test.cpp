/*
 * Runs engine_connect with connect tasks supplied by the tests and checks the reply, the thread it
 * comes from and how often it comes. A Handler holds the run time for the tasks and an AppHandle
 * whose closures go to MainQueue. After handle_application_command accepts a name, the test must
 * call run_until, since queued closures run nowhere else.
 */
#include "shell/commands/application_command.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>

#include "shell/commands/tests/recorded_reply.h"

namespace tindrel::commands {
namespace {

using namespace std::chrono_literals;
using tindrel::testing::Answer;
using tindrel::testing::RecordedReply;

// The test's own thread plays the main thread: closures sent there wait in a
// queue until the test runs them.
class MainQueue {
 public:
  // Locked because closures may be posted from a thread other than the one inside run_until.
  void post(std::function<void()> closure) {
    std::lock_guard lock(mutex_);
    closures_.push_back(std::move(closure));
    ready_.notify_one();
  }

  // Runs queued closures until the condition holds; false if it still does
  // not after a generous bound, so a lost reply fails instead of hanging.
  bool run_until(const std::function<bool()>& done) {
    // One deadline covers the whole call, so a steady flow of closures does not extend the wait.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    // The condition is tested before the first wait and again after each closure, always on the
    // calling thread. A change made elsewhere without a post goes unnoticed until the next closure
    // or the deadline.
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, give_up, [&] { return !closures_.empty(); })) return false;
      auto closure = std::move(closures_.front());
      closures_.pop_front();
      // Released before the closure runs, since a closure that calls post() would otherwise lock
      // the same mutex twice.
      lock.unlock();
      closure();
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> closures_;
};

// Members are destroyed in reverse order, so the queue outlives the run time whose tasks may still
// post to it. The app's closure captures this, which ties it to this one object.
struct Handler {
  MainQueue main;
  async::RunTime run_time{2};
  AppHandle app{"1.0.0", nullptr,
                [this](std::function<void()> closure) { main.post(std::move(closure)); }, nullptr};

  // The result points at run_time, so it must not be used after this Handler is gone.
  ApplicationCommands commands(EngineConnectTask connect) {
    return {app, &run_time, std::move(connect)};
  }
};

TEST(EngineConnectCommand,
     answers_from_the_main_thread_with_the_connection_or_the_plain_failure_text) {
  struct Case {
    const char* what;
    EngineConnectTask connect;
    Answer expected;
  };
  const std::vector<Case> cases = {
      {"a connection resolves with its JSON object",
       [](AppHandle) -> asio::awaitable<Result<std::string>> {
         co_await async::sleep_for(1ms);
         co_return std::string(
             R"({"address":"http://127.0.0.1:1","buildType":"production","token":"t"})");
       },
       {true, R"({"address":"http://127.0.0.1:1","buildType":"production","token":"t"})"}},
      {"a failure rejects with its text as a JSON string",
       [](AppHandle) -> asio::awaitable<Result<std::string>> {
         co_return fail("Tindrel Engine did not start within 5 seconds.");
       },
       {false, R"("Tindrel Engine did not start within 5 seconds.")"}},
      {"an exception inside the task still answers the page",
       [](AppHandle) -> asio::awaitable<Result<std::string>> {
         throw std::runtime_error("out of luck");
         // Not reached, but the co_return makes the lambda a coroutine. Without it the exception
         // would leave the plain call instead of the awaited task.
         co_return std::string();
       },
       {false, R"("Tindrel Engine connection failed: out of luck")"}},
  };
  for (const Case& c : cases) {
    Handler handler;
    auto reply = std::make_shared<RecordedReply>();
    ASSERT_TRUE(handle_application_command(handler.commands(c.connect), "engine_connect", reply))
        << c.what;
    ASSERT_TRUE(handler.main.run_until([&] { return reply->answers() > 0; })) << c.what;
    EXPECT_EQ(reply->answer(), c.expected) << c.what;
    // This thread runs the queue, so a reply sent straight from a thread of the run time would
    // fail here.
    EXPECT_EQ(reply->answered_on(), std::this_thread::get_id()) << c.what;
  }
}

TEST(EngineConnectCommand, other_names_are_not_handled_and_start_nothing) {
  Handler handler;
  std::atomic<int> started = 0;
  auto commands = handler.commands([&](AppHandle) -> asio::awaitable<Result<std::string>> {
    ++started;
    co_return std::string("{}");
  });
  auto reply = std::make_shared<RecordedReply>();
  // Near misses in letter case, a trailing or leading space and a missing last letter, then the
  // empty name: only the whole exact name may match.
  for (const char* name :
       {"Engine_connect", "engine_connect ", " engine_connect", "engine_connec", ""}) {
    EXPECT_FALSE(handle_application_command(commands, name, reply)) << '"' << name << '"';
  }
  EXPECT_EQ(reply->answers(), 0);
  EXPECT_EQ(started.load(), 0);
}

TEST(EngineConnectCommand, two_calls_at_once_run_side_by_side_and_each_gets_its_own_reply) {
  Handler handler;
  std::atomic<int> running = 0;
  std::atomic<int> calls = 0;
  // Each task finishes only once both are under way: serialised tasks would
  // never both get there.
  auto commands = handler.commands([&](AppHandle) -> asio::awaitable<Result<std::string>> {
    const int call = ++calls;
    ++running;
    // The count never goes down, so a task still sees 2 after the other has finished. Run one
    // after the other, the first would give up after 5000 waits of 1 ms, about 5 seconds and
    // within run_until's 10, and its failure text would show in the check for a resolved answer.
    for (int wait = 0; running.load() < 2; ++wait) {
      if (wait == 5000) co_return fail("the other call never ran");
      co_await async::sleep_for(1ms);
    }
    co_return nlohmann::json{{"call", call}}.dump();
  });
  auto first = std::make_shared<RecordedReply>();
  auto second = std::make_shared<RecordedReply>();
  ASSERT_TRUE(handle_application_command(commands, "engine_connect", first));
  ASSERT_TRUE(handle_application_command(commands, "engine_connect", second));
  ASSERT_TRUE(
      handler.main.run_until([&] { return first->answers() > 0 && second->answers() > 0; }));

  ASSERT_TRUE(first->answer()->resolved) << *first->answer();
  ASSERT_TRUE(second->answer()->resolved) << *second->answer();
  // The tasks return {"call":1} and {"call":2} in either order, so equal texts would mean one
  // result went to both replies.
  EXPECT_NE(first->answer()->json, second->answer()->json);
  EXPECT_EQ(first->answers(), 1);
  EXPECT_EQ(second->answers(), 1);
}

}  // namespace
}  // namespace tindrel::commands
