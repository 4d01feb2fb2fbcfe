/*
 * Converts the desktop's positions, sizes and monitors to JSON objects and finds the monitor under
 * a point.
 */
#include "shell/commands/facilities/desktop_json.h"

namespace tindrel::commands {

nlohmann::json position_json(const platform::PixelPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json size_json(const platform::PixelSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json monitor_json(const platform::MonitorFacts& monitor) {
  return {
      {"name", monitor.name},
      {"position", position_json(monitor.position)},
      {"size", size_json(monitor.size)},
      {"workArea",
       {{"position", position_json(monitor.work_area_position)},
        {"size", size_json(monitor.work_area_size)}}},
      {"scaleFactor", monitor.scale_factor},
  };
}

nlohmann::json monitor_at(const std::vector<platform::MonitorFacts>& monitors,
                          platform::PixelPosition point) {
  for (const platform::MonitorFacts& monitor : monitors) {
    // Summed in a wide type, so a monitor far out on the desktop cannot overflow the edge.
    const auto right = static_cast<long long>(monitor.position.x) + monitor.size.width;
    const auto bottom = static_cast<long long>(monitor.position.y) + monitor.size.height;
    // The left and top edges belong to the monitor, the right and bottom ones do not. With one
    // monitor at x 0, 1920 wide, and another starting at 1920, the point x 1919 is on the first
    // and 1920 on the second, so a shared edge never matches both.
    if (point.x >= monitor.position.x && point.x < right && point.y >= monitor.position.y &&
        point.y < bottom) {
      return monitor_json(monitor);
    }
  }
  return nullptr;
}

}  // namespace tindrel::commands
