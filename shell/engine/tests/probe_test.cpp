/*
 * Checks the engine probe against real sockets: how it forms its URL, what it sends, which answers
 * count as alive and how it gives up. A test sets a LoopbackServer's status, answer or location,
 * runs the probe through responds, then reads requests() to see what reached the server. Where the
 * probe must say no, the request count tells a refusal before sending from a refusal after an
 * answer.
 */
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>

#include "shell/engine/engine_responds.h"
#include "shell/engine/tests/loopback_server.h"
#include "shell/engine/tests/run_to_end.h"
#include "shell/engine/tests/test_support.h"

namespace tindrel::engine {
namespace {

using testing::Answer;
using testing::LoopbackServer;

EngineConnection record_for(const std::string& address, std::string token = "secret-token") {
  return {address, "production", std::move(token)};
}

// Blocks until the probe has finished on an event loop of its own, so a test may read requests()
// straight afterwards.
bool responds(const EngineConnection& record, std::chrono::milliseconds bound = kProbeTimeLimit) {
  return testing::run_to_end(engine_responds(record, bound));
}

TEST(ProbeUrl, DropsEveryTrailingSlashAndKeepsAnyPath) {
  // Slashes inside the path stay and those at its end go: "/base//" becomes "/base" before
  // "/v1/operations" is added. An address of slashes alone ends up like an empty one.
  const std::pair<std::string, std::string> cases[] = {
      {"http://127.0.0.1:4567", "http://127.0.0.1:4567/v1/operations"},
      {"http://127.0.0.1:4567/", "http://127.0.0.1:4567/v1/operations"},
      {"http://127.0.0.1:4567///", "http://127.0.0.1:4567/v1/operations"},
      {"http://127.0.0.1:4567/base//", "http://127.0.0.1:4567/base/v1/operations"},
      {"///", "/v1/operations"},
      {"", "/v1/operations"},
  };
  for (const auto& [address, url] : cases) EXPECT_EQ(probe_url(address), url) << address;
}

TEST(EngineResponds, SendsOneGetWithTheBearerTokenToTheProbePath) {
  LoopbackServer server;
  // The two slashes added here must not show up in the request line checked below.
  ASSERT_TRUE(responds(record_for(server.address() + "//", "tok-123")));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(requests[0].rfind("GET /v1/operations HTTP/1.1\r\n", 0), 0u) << requests[0];
  // The line breaks on both sides pin the whole header line, so a longer token or a prefixed
  // header name would not match.
  EXPECT_NE(requests[0].find("\r\nAuthorization: Bearer tok-123\r\n"), std::string::npos)
      << requests[0];
}

TEST(EngineResponds, CountsOnlyATwoHundredStatusAsAlive) {
  LoopbackServer server;
  LoopbackServer elsewhere;  // a redirect target that would answer 200
  // Following the 301 or 307 would end in a 200 here and wrongly count as alive; the request list
  // of elsewhere shows it too.
  server.location = elsewhere.address() + "/v1/operations";
  const std::pair<int, bool> cases[] = {
      {200, true},  {204, true},  {299, true},  {301, false},
      {307, false}, {401, false}, {404, false}, {500, false},
  };
  for (auto [status, alive] : cases) {
    server.status = status;
    EXPECT_EQ(responds(record_for(server.address())), alive) << status;
  }
  EXPECT_TRUE(elsewhere.requests().empty()) << "a redirect was followed";
}

TEST(EngineResponds, DecidesOnTheHeadersWithoutWaitingForTheBody) {
  LoopbackServer server;
  // A probe that read the body would wait for 1000000 bytes that never come and fail at its time
  // limit.
  server.answer = Answer::headers_then_nothing;
  EXPECT_TRUE(responds(record_for(server.address())));
}

TEST(EngineResponds, GivesUpOnAnEngineThatNeverAnswersWithinItsBound) {
  LoopbackServer server;
  server.answer = Answer::never;
  for (auto bound : {std::chrono::milliseconds(1000), std::chrono::milliseconds(150)}) {
    EXPECT_FALSE(responds(record_for(server.address()), bound)) << bound.count();
  }
  // One request for each of the two bounds: the probe did reach the server and does not try again.
  EXPECT_EQ(server.requests().size(), 2u);
  // No time left: nothing is sent.
  EXPECT_FALSE(responds(record_for(server.address()), std::chrono::milliseconds(0)));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(EngineResponds, ManyProbesAtOnceOnTwoThreadsEachGetTheirOwnAnswer) {
  // A blocking probe would hold a worker each; these wait on the event loop.
  LoopbackServer silent;
  silent.answer = Answer::never;
  LoopbackServer engine;
  // Even numbers go to the silent server and odd ones to the other, 20 each, so exactly half must
  // come back alive.
  asio::thread_pool pool(2);
  std::atomic<int> alive{0}, done{0};
  for (int i = 0; i < 40; ++i) {
    const bool to_silent = i % 2 == 0;
    asio::co_spawn(
        pool,
        [&, to_silent]() -> asio::awaitable<void> {
          // to_silent is captured by copy because the loop variable moves on while the coroutine
          // waits.
          if (co_await engine_responds(record_for((to_silent ? silent : engine).address()),
                                       std::chrono::milliseconds(800)))
            ++alive;
          ++done;
        },
        asio::detached);
  }
  // Waits for all the coroutines, which hold references to the locals of this test, and makes the
  // counters below final.
  pool.join();
  EXPECT_EQ(done.load(), 40);
  EXPECT_EQ(alive.load(), 20);
  EXPECT_EQ(silent.requests().size(), 20u);
}

TEST(EngineResponds, IgnoresProxiesFromTheEnvironment) {
  LoopbackServer engine;
  LoopbackServer proxy;
  // A probe sent through the proxy would get this 500 and fail, besides leaving a request behind.
  proxy.status = 500;
  testing::ScopedVariable lower("http_proxy", proxy.address());
  testing::ScopedVariable all("ALL_PROXY", proxy.address());
  EXPECT_TRUE(responds(record_for(engine.address())));
  EXPECT_TRUE(proxy.requests().empty());
}

TEST(EngineResponds, SaysNoToWhatCannotBeAnEngine) {
  LoopbackServer server;
  // The token cases name a live server, so their refusal must come from the token. The explicit
  // length 3 keeps the NUL inside the string; without it the token would be just "a".
  const std::pair<const char*, EngineConnection> cases[] = {
      {"nothing listening",
       record_for("http://127.0.0.1:" + std::to_string(testing::closed_port()))},
      {"not a URL", record_for("not a url")},
      {"empty address", record_for("")},
      {"not HTTP", record_for("file:///etc/hostname")},
      {"token with a line break", record_for(server.address(), "a\r\nX-Injected: 1")},
      {"token with a NUL", record_for(server.address(), std::string("a\0b", 3))},
  };
  for (const auto& [name, record] : cases) EXPECT_FALSE(responds(record)) << name;
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tindrel::engine
