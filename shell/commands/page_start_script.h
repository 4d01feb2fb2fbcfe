#pragma once

#include <string>
#include <string_view>

namespace tindrel::commands {

// Name of the page's message handler that carries the command bridge.
inline constexpr std::string_view bridge_channel = "tindrelBridge";

// Runs before the page's own scripts in every top-level page of the app's
// exact origin (no other port or letter case of its host): defines window.__TINDREL_BRIDGE__ and
// sends certain link clicks to the desktop instead of the web view. `bridge_key` goes with every
// message.
std::string page_start_script(std::string_view bridge_key);

// A script for the view that hands the JSON message to the page-start
// script's receive(), in pages of `own_origin` only.
std::string page_push_script(std::string_view own_origin, std::string_view json_message);

}  // namespace tindrel::commands
