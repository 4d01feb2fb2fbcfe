#pragma once

// One budget for the decoded pixels the pages hold: each image takes its
// bytes before it is decoded and gives them back when the last holder lets
// go of it, on whatever thread that is.

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

#include "shell/base/result.h"
#include "shell/platform/platform.h"

namespace tindrel::commands {

class ImageBudget {
 public:
  explicit ImageBudget(std::size_t limit) : limit_(limit) {}
  std::size_t held() const { return held_.load(); }
  std::size_t limit() const { return limit_; }

 private:
  friend class ImageReservation;
  std::atomic<std::size_t> held_{0};
  const std::size_t limit_;
};

// Bytes taken from a budget, given back when it goes.
class ImageReservation {
 public:
  ImageReservation() = default;
  ImageReservation(ImageReservation&& other) noexcept
      : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}
  ImageReservation& operator=(ImageReservation&&) = delete;
  ~ImageReservation();

  // Refused when the budget would go beyond its limit.
  static Result<ImageReservation> take(std::shared_ptr<ImageBudget> budget, std::size_t bytes);
  std::size_t bytes() const { return bytes_; }

 private:
  std::shared_ptr<ImageBudget> budget_;
  std::size_t bytes_ = 0;
};

// The image, holding its reservation for as long as it lives.
std::shared_ptr<const platform::Image> within_budget(platform::Image image,
                                                     ImageReservation reservation);

}  // namespace tindrel::commands
