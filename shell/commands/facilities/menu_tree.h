#pragma once

// How menus hold their items: every change keeps the holders and the depth
// of each menu up to date, and every walk keeps its own list instead of
// recursing, since the page decides how menus are nested.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "shell/base/result.h"
#include "shell/commands/facilities/menu_node.h"

namespace tindrel::commands {

using Node = std::shared_ptr<MenuNode>;

bool holds_items(const MenuNode& node);

// Refuses what would put a menu inside itself or nest menus deeper than the
// menu bar shows.
Result<void> can_hold(const Node& menu, const std::vector<Node>& items);

// After can_hold said yes.
void insert_items(const Node& menu, std::size_t at, const std::vector<Node>& items);
void remove_item_at(const Node& menu, std::size_t at);

// Whether `node` is `menu` or sits somewhere below it.
bool is_within(const MenuNode& node, const MenuNode& menu);

// The first item below the menu with this id, in the order the menu shows
// them; null when none has it.
Node find_by_id(const MenuNode& menu, std::string_view id);

}  // namespace tindrel::commands

namespace tindrel::commands {

// For a menu whose items were set directly, all of them new: records the
// holders and depths below it.
void adopt_items(const Node& menu);

}  // namespace tindrel::commands
