// The facility commands the app's pages may call, granted to window "main" on
// the app's own origin. Everything not listed is refused; in particular no
// updater command (the update runs natively), no opening of local paths, no
// printing and no window command that changes, moves, shows or closes a window.

#include <array>

#include "shell/commands/grant_table.h"

namespace tindrel::commands {
namespace {

constexpr std::array<std::string_view, 94> granted{
    // app: read-only queries of the application and the shell, and app listeners.
    "plugin:app|name",
    "plugin:app|version",
    "plugin:app|identifier",
    "plugin:app|bundle_type",
    "plugin:app|supports_multiple_windows",
    "plugin:app|shell_version",
    "plugin:app|register_listener",
    "plugin:app|remove_listener",

    // event: emitting to all or one target, listening and unlistening.
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:event|listen",
    "plugin:event|unlisten",

    // image: creating images from pixels, bytes or a path; reading pixels and size.
    "plugin:image|new",
    "plugin:image|from_bytes",
    "plugin:image|from_path",
    "plugin:image|rgba",
    "plugin:image|size",

    // menu: creating, reading and changing menus and items, popping up, installing.
    "plugin:menu|new",
    "plugin:menu|create_default",
    "plugin:menu|append",
    "plugin:menu|prepend",
    "plugin:menu|insert",
    "plugin:menu|remove",
    "plugin:menu|remove_at",
    "plugin:menu|items",
    "plugin:menu|get",
    "plugin:menu|popup",
    "plugin:menu|text",
    "plugin:menu|set_text",
    "plugin:menu|is_enabled",
    "plugin:menu|set_enabled",
    "plugin:menu|is_checked",
    "plugin:menu|set_checked",
    "plugin:menu|set_accelerator",
    "plugin:menu|set_icon",
    "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_help_menu",
    "plugin:menu|set_as_windows_menu",

    // opener: URLs within the opener's URL scope; revealing a file in the file manager.
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",

    // path: text helpers and resolving paths and well-known directories.
    "plugin:path|basename",
    "plugin:path|dirname",
    "plugin:path|extname",
    "plugin:path|is_absolute",
    "plugin:path|join",
    "plugin:path|normalize",
    "plugin:path|resolve",
    "plugin:path|resolve_directory",

    // resources: closing a resource handle.
    "plugin:resources|close",

    // tray: creating, finding, changing and removing tray icons.
    "plugin:tray|new",
    "plugin:tray|get_by_id",
    "plugin:tray|remove_by_id",
    "plugin:tray|rect",
    "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template",
    "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path",
    "plugin:tray|set_title",
    "plugin:tray|set_tooltip",
    "plugin:tray|set_visible",

    // webview: listing web views, their position and size, toggling developer tools.
    "plugin:webview|get_all_webviews",
    "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:webview|toggle_devtools",

    // window: read-only window state, monitors and cursor; toggling maximisation.
    "plugin:window|get_all_windows",
    "plugin:window|title",
    "plugin:window|theme",
    "plugin:window|scale_factor",
    "plugin:window|inner_position",
    "plugin:window|outer_position",
    "plugin:window|inner_size",
    "plugin:window|outer_size",
    "plugin:window|is_fullscreen",
    "plugin:window|is_minimized",
    "plugin:window|is_maximized",
    "plugin:window|is_focused",
    "plugin:window|is_decorated",
    "plugin:window|is_resizable",
    "plugin:window|is_maximizable",
    "plugin:window|is_minimizable",
    "plugin:window|is_closable",
    "plugin:window|is_visible",
    "plugin:window|is_enabled",
    "plugin:window|is_always_on_top",
    "plugin:window|is_content_protected",
    "plugin:window|is_visible_on_all_workspaces",
    "plugin:window|current_monitor",
    "plugin:window|primary_monitor",
    "plugin:window|monitor_from_point",
    "plugin:window|available_monitors",
    "plugin:window|cursor_position",
    "plugin:window|toggle_maximize",
};

}  // namespace

std::span<const std::string_view> granted_commands() { return granted; }

}  // namespace tindrel::commands
