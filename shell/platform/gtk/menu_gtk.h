#pragma once

#include <gtk/gtk.h>

#include "shell/platform/platform.h"

namespace tindrel::platform::gtk {

// Key under which a window keeps its web view, for the Edit items.
inline constexpr const char* window_web_view_key = "tindrel-web-view";

// The standard application menu as the window's menu bar, with its actions.
void install_standard_menu(GtkApplication* application, const MenuOptions& options);

}  // namespace tindrel::platform::gtk
