/*
 * Keeps overlapping callers from launching the engine more than once within a grace period,
 * through one atomic time stamp. A claim writes the caller's stamp, a failed launch puts the
 * replaced one back and a settled launch sets it to 0. Each change is a compare-exchange, so a
 * stamp that another caller wrote in between stays.
 */
#include "shell/engine/launch_record.h"

namespace tindrel::engine {
namespace {

std::int64_t stamp(std::chrono::steady_clock::time_point at) {
  auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  return nanoseconds == 0 ? 1 : nanoseconds;  // 0 means "never"
}

}  // namespace

LaunchRecord& process_launch_record() {
  static LaunchRecord record;
  return record;
}

bool claim_launch(LaunchRecord& record, std::chrono::steady_clock::time_point now,
                  std::int64_t& previous) {
  const std::int64_t grace = std::chrono::nanoseconds(kLaunchGrace).count();
  std::int64_t latest = record.started_at.load();
  if (latest != 0 && stamp(now) - latest < grace) return false;
  previous = latest;
  // Losing the exchange means another invocation launched just now.
  return record.started_at.compare_exchange_strong(latest, stamp(now));
}

void release_launch(LaunchRecord& record, std::chrono::steady_clock::time_point claimed_at,
                    std::int64_t previous) {
  // The stamp alone identifies the claim, so claimed_at must be the very time point given to
  // claim_launch.
  std::int64_t ours = stamp(claimed_at);
  record.started_at.compare_exchange_strong(ours, previous);
}

void launch_settled(LaunchRecord& record, std::chrono::steady_clock::time_point now) {
  std::int64_t latest = record.started_at.load();
  if (latest == 0 || stamp(now) - latest < std::chrono::nanoseconds(kSettledAfter).count()) return;
  // A launch claimed meanwhile keeps its own grace period.
  record.started_at.compare_exchange_strong(latest, 0);
}

}  // namespace tindrel::engine
