#pragma once

// The windows the shell made, as the desktop facilities find them.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/platform/platform.h"

namespace tindrel::platform::gtk {

// Makes the window and its view known to the facilities until the window goes.
void register_window(GtkWindow* window, WebKitWebView* view, const WindowOptions& options);

// Builds a menu model of the entries; the item actions go into `actions`
// under `prefix`, and accelerators of items are added to `accelerators` as
// (detailed action, accelerator) pairs.
struct MenuAcceleratorBinding {
  std::string action;
  std::string accelerator;
};
GMenu* menu_model(const std::vector<MenuEntry>& entries, GSimpleActionGroup* actions,
                  const char* prefix, std::vector<MenuAcceleratorBinding>& accelerators);

// The toolkit's accelerator text ("<Primary><Shift>k"), empty when the key
// has no name here.
std::string accelerator_text(const MenuAccelerator& accelerator);

// The file manager's ShowItems over D-Bus, else the folder opened.
void reveal_item(const std::filesystem::path& item, std::function<void(Result<void>)> done);

Result<std::filesystem::path> well_known_directory(DirectoryKind kind);

// Reported by the menus built above when an item is chosen.
void report_menu_activation(std::uint64_t key);

}  // namespace tindrel::platform::gtk
