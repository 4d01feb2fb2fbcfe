#pragma once

// A menu or menu item the page made. Items may sit in several menus at once;
// a menu holds its items, the resource table and the installed menu bar hold
// the menus.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/platform/platform.h"

namespace tindrel::commands {

enum class MenuKind { menu, submenu, item, check, separator, standard };

// The page's names of the kinds, one per kind.
struct MenuKindName {
  MenuKind kind;
  std::string_view name;
  // Whether the page may make one with plugin:menu|new.
  bool made_by_page;
};

inline constexpr MenuKindName menu_kind_names[] = {
    {MenuKind::menu, "Menu", true},           {MenuKind::submenu, "Submenu", true},
    {MenuKind::item, "MenuItem", true},       {MenuKind::check, "Check", true},
    {MenuKind::separator, "Separator", true}, {MenuKind::standard, "Standard", false},
};

std::string_view kind_name(MenuKind kind);

// How many levels of submenus the menu bar shows below a menu: a menu holding
// items has depth 1, holding a submenu of items 2.
inline constexpr int deepest_menu = 16;

struct MenuNode {
  MenuNode() = default;
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;
  // Lets go of the items without recursing: nesting is bounded, but a
  // release must never depend on it.
  ~MenuNode();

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
  // The menus holding this one, once per place; gone ones are skipped.
  std::vector<std::weak_ptr<MenuNode>> holders;
  // The longest way down to an item: 0 for an item, 1 for a menu of items.
  int depth = 0;
  // The page's callback for a chosen item, valid in the page that made it.
  std::optional<std::int64_t> handler;
  std::uint64_t page = 0;
};

}  // namespace tindrel::commands
