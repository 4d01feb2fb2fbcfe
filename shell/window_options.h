#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/config/configuration.h"
#include "shell/platform/platform.h"

namespace tindrel {

// The web view's first address for a window's configured url. "index.html",
// exactly, opens the origin's root.
std::string start_address(std::string_view origin, std::string_view configured_url);

platform::WindowOptions window_options(const WindowConfig& window, std::string_view origin,
                                       std::span<const std::uint8_t> icon_rgba, int icon_size);

}  // namespace tindrel
