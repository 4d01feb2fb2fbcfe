#pragma once

// The desktop's facts as the page receives them.

#include <nlohmann/json.hpp>

#include "shell/platform/platform.h"

namespace tindrel::commands {

nlohmann::json position_json(const platform::PixelPosition& position);
nlohmann::json size_json(const platform::PixelSize& size);
nlohmann::json monitor_json(const platform::MonitorFacts& monitor);
// The monitor whose area holds the point, else null.
nlohmann::json monitor_at(const std::vector<platform::MonitorFacts>& monitors,
                          platform::PixelPosition point);

}  // namespace tindrel::commands
