/*
 * Turns a window's configuration into the platform's options, copying the values over and working
 * out the first address from the origin.
 */
#include "shell/window_options.h"

namespace tindrel {

std::string start_address(std::string_view origin, std::string_view configured_url) {
  // A url with a scheme of its own is used as it is, without the origin.
  if (configured_url.find("://") != std::string_view::npos) return std::string(configured_url);
  std::string address = std::string(origin) + "/";
  if (configured_url == "index.html") return address;
  // The address already ends in a slash, so `/a.html` and `a.html` lead to the same place.
  if (configured_url.starts_with('/')) configured_url.remove_prefix(1);
  return address + std::string(configured_url);
}

platform::WindowOptions window_options(const WindowConfig& window, std::string_view origin,
                                       std::span<const std::uint8_t> icon_rgba, int icon_size) {
  platform::WindowOptions options;
  options.label = window.label;
  options.title = window.title;
  options.start_address = start_address(origin, window.url);
  // The cast cuts off a fraction, if there is one, and does not round.
  options.width = static_cast<int>(window.width);
  options.height = static_cast<int>(window.height);
  options.resizable = window.resizable;
  options.maximizable = window.maximizable;
  options.minimizable = window.minimizable;
  options.closable = window.closable;
  options.decorations = window.decorations;
  options.visible = window.visible;
  options.focus = window.focus;
  options.fullscreen = window.fullscreen;
  options.maximized = window.maximized;
  // Copied, so the caller's pixels need not outlive this call.
  options.icon_rgba.assign(icon_rgba.begin(), icon_rgba.end());
  options.icon_size = icon_size;
  return options;
}

}  // namespace tindrel
