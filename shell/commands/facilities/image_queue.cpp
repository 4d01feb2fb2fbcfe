#include "shell/commands/facilities/image_queue.h"

#include <string>

namespace tindrel::commands {

ImageQueue::~ImageQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

Result<void> ImageQueue::run(Job job) {
  if (!to_main_) {
    job()();
    return Done{};
  }
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() >= capacity) {
      return fail("Too many images are being read at once (" + std::to_string(capacity) +
                  "); wait for one to finish.");
    }
    waiting_.push_back(std::move(job));
    // Started with the first job: a page without images costs no thread.
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
  return Done{};
}

void ImageQueue::work() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      job = std::move(waiting_.front());
      waiting_.pop_front();
    }
    // The page hears "ended without a reply" from the bridge should a job throw.
    try {
      to_main_(job());
    } catch (const std::exception&) {
    }
  }
}

}  // namespace tindrel::commands
