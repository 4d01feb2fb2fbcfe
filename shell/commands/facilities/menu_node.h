#pragma once

// A menu or menu item the page made. Items may sit in several menus at once;
// a menu holds its items, the resource table and the installed menu bar hold
// the menus.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/platform/platform.h"

namespace tindrel::commands {

enum class MenuKind { menu, submenu, item, check, separator, standard };

struct MenuNode {
  MenuKind kind = MenuKind::item;
  // The desktop reports this when the item is chosen.
  std::uint64_t key = 0;
  // The page's name for the item.
  std::string id;
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<platform::MenuAccelerator> accelerator;
  std::shared_ptr<const platform::Image> icon;
  // The standard menu's action, for kind standard.
  std::string standard_action;
  std::vector<std::shared_ptr<MenuNode>> items;
  // The page's callback for a chosen item, valid in the page that made it.
  std::optional<std::int64_t> handler;
  std::uint64_t page = 0;
};

}  // namespace tindrel::commands
