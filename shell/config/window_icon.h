#pragma once

#include <cstdint>
#include <span>

namespace tindrel {

inline constexpr int kDefaultWindowIconSize = 32;

// The 32 x 32 application icon as straight (not premultiplied) RGBA bytes, 4096 of them.
std::span<const std::uint8_t> default_window_icon_rgba();

}  // namespace tindrel
