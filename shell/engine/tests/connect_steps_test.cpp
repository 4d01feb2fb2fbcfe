/*
 * Runs connect_with on fake steps and a clock that moves by hand, so that five seconds of polling
 * take no real waiting, and tries the launch record with made-up time points. The fake steps write
 * what they were asked to do into one Counted object, and the tests compare those counts, waits
 * and probe bounds with the expected ones.
 */
#include <gtest/gtest.h>

#include "shell/engine/engine_connect.h"
#include "shell/engine/tests/run_to_end.h"

namespace tindrel::engine {
namespace {

using namespace std::chrono_literals;

// The doubled slash at the end would reveal a connect_with that tidied the address.
const EngineConnection kEngine{"http://127.0.0.1:4567//", "production", "t0k3n"};

struct Counted {
  int attempts = 0;
  int launches = 0;
  std::vector<std::chrono::milliseconds> waits;
  std::vector<std::chrono::milliseconds> probe_bounds;
  // A clock of the test's own: only the steps move it.
  std::chrono::steady_clock::time_point clock{1000s};
};

// An engine that shows up on the given attempt (1 is the very first); 0: never.
// Each attempt takes `attempt_takes`, capped by the probe's bound, as a probe
// of an engine that never answers would.
ConnectSteps counting_steps(Counted& counted, int found_on_attempt,
                            Result<void> launch_outcome = Done{},
                            std::chrono::milliseconds attempt_takes = 0ms) {
  // The steps hold `counted` by reference, so it must outlive the coroutine they are given to.
  return {
      [&counted, found_on_attempt, attempt_takes](
          std::chrono::milliseconds bound) -> asio::awaitable<std::optional<EngineConnection>> {
        ++counted.attempts;
        counted.probe_bounds.push_back(bound);
        // A probe gives up at its bound, so a 10 s attempt with a bound of 1000 ms moves the clock
        // by 1000 ms.
        counted.clock += std::min(attempt_takes, bound);
        if (found_on_attempt != 0 && counted.attempts >= found_on_attempt) co_return kEngine;
        co_return std::nullopt;
      },
      [&counted, launch_outcome] {
        ++counted.launches;
        return launch_outcome;
      },
      [&counted](std::chrono::milliseconds duration) -> asio::awaitable<void> {
        counted.waits.push_back(duration);
        // The clock moves without sleeping: fifty waits of 100 ms bring it forward by 5 s.
        counted.clock += duration;
        co_return;
      },
      [&counted] { return counted.clock; },
  };
}

struct StepsCase {
  const char* name;
  int found_on_attempt;
  int attempts;
  int launches;
  int waits;
};

TEST(ConnectWith, MakesOneAttemptThenLaunchesAndPollsFiftyTimes) {
  // The expected order is one attempt, the launch, then up to fifty rounds of an attempt followed
  // by a wait. An engine found on attempt 5 has had 5 - 2 = 3 waits; one never found costs 1 + 50
  // attempts and 50 waits.
  const StepsCase cases[] = {
      {"engine already running", 1, 1, 0, 0},
      {"up at once after the launch", 2, 2, 1, 0},
      {"up after three waits", 5, 5, 1, 3},
      {"up on the last attempt", 51, 51, 1, 49},
      {"never up", 0, 51, 1, 50},
  };
  for (const auto& c : cases) {
    Counted counted;
    auto result = testing::run_to_end(connect_with(counting_steps(counted, c.found_on_attempt)));
    EXPECT_EQ(counted.attempts, c.attempts) << c.name;
    EXPECT_EQ(counted.launches, c.launches) << c.name;
    EXPECT_EQ(counted.waits.size(), static_cast<std::size_t>(c.waits)) << c.name;
    for (auto wait : counted.waits) EXPECT_EQ(wait, 100ms) << c.name;
    if (c.found_on_attempt == 0) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().text, "Tindrel Engine did not start within 5 seconds.");
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error().text;
      EXPECT_EQ(*result, kEngine) << c.name;
    }
  }
}

TEST(ConnectWith, KeepsTheWholeCallWithinFiveSecondsHoweverLongTheProbesTake) {
  using Bounds = std::vector<std::chrono::milliseconds>;
  struct Case {
    const char* name;
    std::chrono::milliseconds attempt_takes;
    Bounds probe_bounds;
  };
  // A probe may take 1000 ms or the time left, whichever is less. In the first case four full
  // probes and three waits use 4300 ms, which leaves 700 ms for the fifth. In the second, eight
  // probes and seven waits also use 4300 ms; the ninth probe and a wait bring that to 4850 ms, so
  // the tenth gets 150 ms.
  const Case cases[] = {
      // Accepts and never answers: every probe runs into its bound.
      {"never answers", 10s, {1000ms, 1000ms, 1000ms, 1000ms, 700ms}},
      // 450 ms an attempt, 100 ms a wait: the last two probes get what is left.
      {"answers slowly",
       450ms,
       {1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 700ms, 150ms}},
  };
  for (const auto& c : cases) {
    Counted counted;
    const auto start = counted.clock;
    auto result =
        testing::run_to_end(connect_with(counting_steps(counted, 0, Done{}, c.attempt_takes)));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().text, "Tindrel Engine did not start within 5 seconds.") << c.name;
    EXPECT_EQ(counted.clock - start, 5000ms) << c.name;
    EXPECT_EQ(counted.launches, 1) << c.name;
    EXPECT_EQ(counted.probe_bounds, c.probe_bounds) << c.name;
  }
}

TEST(ConnectWith, PassesALaunchFailureOnWithoutPolling) {
  Counted counted;
  auto result = testing::run_to_end(connect_with(
      counting_steps(counted, 0, fail("Tindrel Engine did not start: No such file or directory"))));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Tindrel Engine did not start: No such file or directory");
  // One attempt means that even the attempt which normally follows the launch at once is left out.
  EXPECT_EQ(counted.attempts, 1);
  EXPECT_TRUE(counted.waits.empty());
}

TEST(LaunchRecord, LetsOneLaunchThroughPerGracePeriod) {
  LaunchRecord record;
  const auto start = std::chrono::steady_clock::time_point(1000s);
  // Starts at a value no claim would store here, so the 0 checked below must come from
  // claim_launch.
  std::int64_t previous = -1;

  EXPECT_TRUE(claim_launch(record, start, previous));
  EXPECT_EQ(previous, 0);
  std::int64_t ignored = 0;
  EXPECT_FALSE(claim_launch(record, start, ignored)) << "same moment";
  EXPECT_FALSE(claim_launch(record, start + 4999ms, ignored)) << "still young";
  EXPECT_TRUE(claim_launch(record, start + 5s, ignored)) << "grace over";

  // A launch that failed gives its claim back.
  LaunchRecord failed;
  std::int64_t before = 0;
  ASSERT_TRUE(claim_launch(failed, start, before));
  // Puts back the 0 that the claim replaced. Otherwise the claim one millisecond later would meet
  // a young launch and be refused.
  release_launch(failed, start, before);
  EXPECT_TRUE(claim_launch(failed, start + 1ms, ignored));
}

TEST(LaunchRecord, AnEngineAnsweringASecondAfterTheLaunchEndsTheGracePeriod) {
  LaunchRecord record;
  const auto start = std::chrono::steady_clock::time_point(1000s);
  std::int64_t ignored = 0;
  ASSERT_TRUE(claim_launch(record, start, ignored));
  // One second is the exact boundary at which launch_settled clears the stamp. The next claim,
  // still well within the five seconds, can succeed only because of that.
  launch_settled(record, start + 1s);
  EXPECT_TRUE(claim_launch(record, start + 1s, ignored));
}

TEST(LaunchRecord, AnAnswerRightAfterTheLaunchKeepsItsGracePeriod) {
  // A burst of callers: one met a half-written discovery file and launched,
  // another found the running engine; a third meeting a half-written file
  // must not launch again.
  LaunchRecord record;
  const auto start = std::chrono::steady_clock::time_point(1000s);
  std::int64_t ignored = 0;
  ASSERT_TRUE(claim_launch(record, start, ignored));
  launch_settled(record, start + 100ms);
  EXPECT_FALSE(claim_launch(record, start + 200ms, ignored));
}

TEST(LaunchRecord, ReleaseDoesNotUndoALaterClaim) {
  LaunchRecord record;
  const auto start = std::chrono::steady_clock::time_point(1000s);
  std::int64_t first_previous = 0, second_previous = 0, ignored = 0;
  ASSERT_TRUE(claim_launch(record, start, first_previous));
  ASSERT_TRUE(claim_launch(record, start + 6s, second_previous));
  release_launch(record, start, first_previous);  // the older claim fails late
  // The record still holds the stamp of second 1006, so the release for second 1000 matched
  // nothing. This claim comes one second after the later launch and is refused; a cleared record
  // would have let it through.
  EXPECT_FALSE(claim_launch(record, start + 7s, ignored));
}

}  // namespace
}  // namespace tindrel::engine
