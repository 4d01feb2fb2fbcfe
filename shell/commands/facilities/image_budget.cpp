#include "shell/commands/facilities/image_budget.h"

#include <string>

namespace tindrel::commands {

ImageReservation::~ImageReservation() {
  if (budget_) budget_->held_ -= bytes_;
}

Result<ImageReservation> ImageReservation::take(std::shared_ptr<ImageBudget> budget,
                                                std::size_t bytes) {
  std::size_t held = budget->held_.load();
  do {
    if (bytes > budget->limit_ || held > budget->limit_ - bytes) {
      return fail("The page's images would take more than " +
                  std::to_string(budget->limit_ / (1024 * 1024)) +
                  " MiB; close some with plugin:resources|close first.");
    }
  } while (!budget->held_.compare_exchange_weak(held, held + bytes));
  ImageReservation reservation;
  reservation.budget_ = std::move(budget);
  reservation.bytes_ = bytes;
  return reservation;
}

namespace {

struct HeldImage {
  platform::Image image;
  ImageReservation reservation;
};

}  // namespace

std::shared_ptr<const platform::Image> within_budget(platform::Image image,
                                                     ImageReservation reservation) {
  auto held = std::make_shared<HeldImage>(HeldImage{std::move(image), std::move(reservation)});
  return std::shared_ptr<const platform::Image>(held, &held->image);
}

}  // namespace tindrel::commands
