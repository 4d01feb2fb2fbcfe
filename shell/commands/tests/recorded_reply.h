/*
 * Both ways of answering go through record, which keeps the last answer, its thread and a count
 * under one mutex, so a test may read them while another thread answers. A second answer
 * overwrites the first and shows only in the count.
 */
#pragma once

// A bridge reply that remembers how it was answered and on which thread.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "shell/platform/platform.h"

namespace tindrel::testing {

struct Answer {
  bool resolved;
  std::string json;
  bool operator==(const Answer&) const = default;
};

// Lets a failed comparison print the answer in readable form.
inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.resolved ? "resolved " : "rejected ") << answer.json;
}

class RecordedReply final : public platform::BridgeReply {
 public:
  void resolve(std::string json_value) override { record(true, std::move(json_value)); }
  void reject(std::string json_value) override { record(false, std::move(json_value)); }

  // Empty until the first answer; returned as a copy, so it stays valid after the lock is
  // released.
  std::optional<Answer> answer() {
    std::lock_guard lock(mutex_);
    return answer_;
  }
  int answers() {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  std::thread::id answered_on() {
    std::lock_guard lock(mutex_);
    return thread_;
  }

 private:
  void record(bool resolved, std::string json) {
    std::lock_guard lock(mutex_);
    answer_ = Answer{resolved, std::move(json)};
    // Taken inside record, so it is the thread that called resolve or reject, not the one that
    // reads it.
    thread_ = std::this_thread::get_id();
    ++answers_;
  }

  std::mutex mutex_;
  std::optional<Answer> answer_;
  std::thread::id thread_;
  int answers_ = 0;
};

}  // namespace tindrel::testing
