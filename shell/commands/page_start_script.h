#pragma once

#include <string>
#include <string_view>

namespace tindrel::commands {

// Name of the page's message handler that carries the command bridge.
inline constexpr std::string_view bridge_channel = "tindrelBridge";

// Runs before the page's own scripts in every top-level page of the app's
// origin: defines window.__TINDREL_BRIDGE__ and sends certain link clicks to
// the desktop instead of the web view.
// `bridge_key` goes with every message.
std::string page_start_script(std::string_view bridge_key);

}  // namespace tindrel::commands
