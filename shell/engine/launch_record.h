#pragma once

// Overlapping engine_connect invocations should not each start an engine. The
// process keeps one time stamp of the latest launch (an atomic, not a lock):
// an invocation that finds a launch younger than kLaunchGrace skips its own
// launch and only polls.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tindrel::engine {

inline constexpr std::chrono::seconds kLaunchGrace{5};

struct LaunchRecord {
  // steady_clock nanoseconds of the latest launch; 0 before the first.
  std::atomic<std::int64_t> started_at{0};
};

// The record engine_connect uses.
LaunchRecord& process_launch_record();

// True when the caller should launch now: no launch within kLaunchGrace and no
// other caller claimed this moment first. `previous` receives the stamp that
// was replaced, for release_launch.
bool claim_launch(LaunchRecord& record, std::chrono::steady_clock::time_point now,
                  std::int64_t& previous);

// Gives the claim back after a launch that failed, so the next invocation
// tries again instead of polling for an engine that never started.
void release_launch(LaunchRecord& record, std::chrono::steady_clock::time_point claimed_at,
                    std::int64_t previous);

// An engine answering this long after the latest launch ends its grace period.
// Sooner, it may be an answer beside a burst of callers that each met a
// half-written discovery file, which must not launch once each.
inline constexpr std::chrono::seconds kSettledAfter{1};

// An engine answered: once the latest launch is kSettledAfter old, no launch
// is in progress any more. Without this an engine that dies soon after coming
// up would not be relaunched until the grace period had passed.
void launch_settled(LaunchRecord& record, std::chrono::steady_clock::time_point now);

}  // namespace tindrel::engine
