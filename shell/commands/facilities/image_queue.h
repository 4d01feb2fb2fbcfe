#pragma once

// The image facility's long work (decoding, reading pixels back) runs one job
// at a time on a thread of its own, so that the main loop never waits for
// it; each job's answer then runs on the main thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "shell/base/result.h"

namespace tindrel::commands {

class ImageQueue {
 public:
  static constexpr std::size_t capacity = 16;
  using Post = std::function<void(std::function<void()>)>;
  // Work done on the queue's thread, answering with what runs on the main one.
  using Job = std::function<std::function<void()>()>;

  // Without `to_main` each job and its answer run at once on the caller.
  explicit ImageQueue(Post to_main = nullptr) : to_main_(std::move(to_main)) {}
  ImageQueue(const ImageQueue&) = delete;
  ImageQueue& operator=(const ImageQueue&) = delete;
  // Finishes the job in hand; the waiting ones are dropped.
  ~ImageQueue();

  // Refused while `capacity` jobs wait.
  Result<void> run(Job job);

 private:
  void work();

  Post to_main_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tindrel::commands
