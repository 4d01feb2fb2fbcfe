#pragma once

// The shell's standard application menu, written once: the window's own menu
// bar and the page's "create_default" both build from this list. Items only
// the Mac has (its Services, hiding applications, an empty Help) are left out
// elsewhere, since nothing would stand behind them.

#include <optional>
#include <string>
#include <vector>

#include "shell/platform/platform.h"

namespace tindrel::platform {

struct StandardMenuItem {
  std::string text;  // empty for a separator
  std::string action;
  std::vector<MenuAccelerator> keys;  // the first is the one the menu shows
};

struct StandardSubmenu {
  std::string text;
  std::vector<StandardMenuItem> items;
};

enum class MenuDesktop { mac, other };

#ifdef __APPLE__
inline constexpr MenuDesktop this_menu_desktop = MenuDesktop::mac;
#else
inline constexpr MenuDesktop this_menu_desktop = MenuDesktop::other;
#endif

namespace detail {

inline MenuAccelerator primary(std::string key) {
  return MenuAccelerator{.primary = true, .key = std::move(key)};
}

struct ListedItem {
  StandardMenuItem item;
  bool mac_only = false;
};

struct ListedSubmenu {
  std::string text;
  std::vector<ListedItem> items;
};

}  // namespace detail

inline std::vector<StandardSubmenu> standard_menu(const std::string& product_name,
                                                  MenuDesktop desktop = this_menu_desktop) {
  using detail::primary;
  const detail::ListedItem separator{};
  const std::vector<detail::ListedSubmenu> listed{
      {product_name,
       {
           {{"About " + product_name, "about", {}}},
           separator,
           {{"Services", "services", {}}, true},
           separator,
           {{"Hide " + product_name, "hide", {primary("H")}}, true},
           {{"Hide Others", "hide-others", {}}, true},
           {{"Show All", "show-all", {}}, true},
           separator,
           {{"Quit " + product_name, "quit", {primary("Q")}}},
       }},
      {"File", {{{"Close Window", "close-window", {primary("W")}}}}},
      // The edit keys stay with the web view, which lets the page see them first.
      {"Edit",
       {
           {{"Undo", "undo", {}}},
           {{"Redo", "redo", {}}},
           separator,
           {{"Cut", "cut", {}}},
           {{"Copy", "copy", {}}},
           {{"Paste", "paste", {}}},
           {{"Select All", "select-all", {}}},
       }},
      {"View",
       {
           {{"Zoom In", "zoom-in", {primary("+"), primary("="), primary("KP_Add")}}},
           {{"Zoom Out", "zoom-out", {primary("-"), primary("KP_Subtract")}}},
           {{"Actual Size", "actual-size", {primary("0"), primary("KP_0")}}},
           separator,
           {{"Toggle Full Screen", "toggle-full-screen", {MenuAccelerator{.key = "F11"}}}},
       }},
      {"Window", {{{"Minimize", "minimize", {}}}, {{"Maximize", "maximize", {}}}}},
      {"Help", {}},
  };

  std::vector<StandardSubmenu> menu;
  for (const detail::ListedSubmenu& submenu : listed) {
    StandardSubmenu kept{submenu.text, {}};
    for (const detail::ListedItem& entry : submenu.items) {
      if (entry.mac_only && desktop != MenuDesktop::mac) continue;
      const bool is_separator = entry.item.text.empty();
      // No separator at either end or twice in a row.
      if (is_separator && (kept.items.empty() || kept.items.back().text.empty())) continue;
      kept.items.push_back(entry.item);
    }
    if (!kept.items.empty() && kept.items.back().text.empty()) kept.items.pop_back();
    // An empty Help is the Mac's, where the system fills in its search.
    if (kept.items.empty() && desktop != MenuDesktop::mac) continue;
    menu.push_back(std::move(kept));
  }
  return menu;
}

}  // namespace tindrel::platform
