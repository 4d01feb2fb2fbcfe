#pragma once

#include <cstddef>
#include <cstdint>

namespace tindrel::commands {

// An image's pixels travel to the page as a JSON list: these bound the work
// one command does on the main thread.
inline constexpr std::size_t largest_image_pixels = 1024 * 1024;
inline constexpr std::int64_t largest_image_side = 16384;
inline constexpr std::size_t largest_image_file = 16 * 1024 * 1024;
// What the decoded images of the pages may hold in all.
inline constexpr std::size_t image_budget_bytes = 64 * 1024 * 1024;

}  // namespace tindrel::commands
