#include "shell/commands/facilities/menu_tree.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tindrel::commands {
namespace {

// Gone holders leave empty entries behind; they are swept once the list has
// doubled, so that a long-lived item costs no more than its live holders.
void add_holder(MenuNode& item, const Node& menu) {
  if (item.holders.size() >= 16 && (item.holders.size() & (item.holders.size() - 1)) == 0) {
    std::erase_if(item.holders,
                  [](const std::weak_ptr<MenuNode>& holder) { return holder.expired(); });
  }
  item.holders.push_back(menu);
}

void drop_holder(MenuNode& item, const MenuNode& menu) {
  auto found = std::find_if(
      item.holders.begin(), item.holders.end(),
      [&](const std::weak_ptr<MenuNode>& holder) { return holder.lock().get() == &menu; });
  if (found != item.holders.end()) item.holders.erase(found);
}

int depth_of_items(const MenuNode& menu) {
  int depth = 0;
  for (const Node& item : menu.items) depth = std::max(depth, item->depth + 1);
  return depth;
}

// Each menu above `menu` recomputed from its own items, as far up as the
// depths change.
void settle_depths_from(MenuNode& menu) {
  std::vector<MenuNode*> pending{&menu};
  while (!pending.empty()) {
    MenuNode* node = pending.back();
    pending.pop_back();
    const int depth = depth_of_items(*node);
    if (depth == node->depth) continue;
    node->depth = depth;
    for (const std::weak_ptr<MenuNode>& holder : node->holders) {
      if (Node held = holder.lock()) pending.push_back(held.get());
    }
  }
}

bool reaches(const MenuNode& from, const MenuNode* wanted) {
  std::vector<const MenuNode*> pending{&from};
  std::unordered_set<const MenuNode*> seen{&from};
  while (!pending.empty()) {
    const MenuNode* node = pending.back();
    pending.pop_back();
    for (const Node& item : node->items) {
      if (item.get() == wanted) return true;
      if (seen.insert(item.get()).second) pending.push_back(item.get());
    }
  }
  return false;
}

}  // namespace

std::string_view kind_name(MenuKind kind) {
  for (const MenuKindName& known : menu_kind_names) {
    if (known.kind == kind) return known.name;
  }
  return "";
}

MenuNode::~MenuNode() {
  std::vector<Node> releasing = std::move(items);
  while (!releasing.empty()) {
    Node node = std::move(releasing.back());
    releasing.pop_back();
    if (node.use_count() == 1) {
      for (Node& item : node->items) releasing.push_back(std::move(item));
      node->items.clear();
    }
  }
}

bool holds_items(const MenuNode& node) {
  return node.kind == MenuKind::menu || node.kind == MenuKind::submenu;
}

Result<void> can_hold(const Node& menu, const std::vector<Node>& items) {
  int deepest_item = -1;
  for (const Node& item : items) {
    if (item == menu || reaches(*item, menu.get())) return fail("A submenu cannot hold itself.");
    deepest_item = std::max(deepest_item, item->depth);
  }
  const Failure too_deep =
      fail("Menus nest at most " + std::to_string(deepest_menu) + " levels deep.");
  // The new depth of every menu above, as far as it grows.
  std::unordered_map<const MenuNode*, int> grown;
  std::vector<const MenuNode*> pending;
  if (deepest_item + 1 > menu->depth) {
    if (deepest_item + 1 > deepest_menu) return too_deep;
    grown[menu.get()] = deepest_item + 1;
    pending.push_back(menu.get());
  }
  while (!pending.empty()) {
    const MenuNode* node = pending.back();
    pending.pop_back();
    const int depth = grown[node] + 1;
    for (const std::weak_ptr<MenuNode>& holder : node->holders) {
      Node held = holder.lock();
      if (!held) continue;
      auto known = grown.find(held.get());
      if (depth <= (known == grown.end() ? held->depth : known->second)) continue;
      if (depth > deepest_menu) return too_deep;
      grown[held.get()] = depth;
      pending.push_back(held.get());
    }
  }
  return Done{};
}

void insert_items(const Node& menu, std::size_t at, const std::vector<Node>& items) {
  menu->items.insert(menu->items.begin() + static_cast<std::ptrdiff_t>(at), items.begin(),
                     items.end());
  for (const Node& item : items) add_holder(*item, menu);
  // Depths only grow here: walk up from the menu.
  std::vector<MenuNode*> pending{menu.get()};
  while (!pending.empty()) {
    MenuNode* node = pending.back();
    pending.pop_back();
    const int depth = depth_of_items(*node);
    if (depth <= node->depth) continue;
    node->depth = depth;
    for (const std::weak_ptr<MenuNode>& holder : node->holders) {
      if (Node held = holder.lock()) pending.push_back(held.get());
    }
  }
}

void remove_item_at(const Node& menu, std::size_t at) {
  Node item = menu->items[at];
  menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(at));
  drop_holder(*item, *menu);
  settle_depths_from(*menu);
}

bool is_within(const MenuNode& node, const MenuNode& menu) {
  std::vector<const MenuNode*> pending{&node};
  std::unordered_set<const MenuNode*> seen{&node};
  while (!pending.empty()) {
    const MenuNode* current = pending.back();
    pending.pop_back();
    if (current == &menu) return true;
    for (const std::weak_ptr<MenuNode>& holder : current->holders) {
      Node held = holder.lock();
      if (held && seen.insert(held.get()).second) pending.push_back(held.get());
    }
  }
  return false;
}

Node find_by_id(const MenuNode& menu, std::string_view id) {
  // Each menu is searched once, or a lattice of shared submenus would take
  // exponential time.
  std::vector<std::pair<const MenuNode*, std::size_t>> pending{{&menu, 0}};
  std::unordered_set<const MenuNode*> seen{&menu};
  while (!pending.empty()) {
    auto& [node, next] = pending.back();
    if (next == node->items.size()) {
      pending.pop_back();
      continue;
    }
    const Node& item = node->items[next++];
    if (item->id == id) return item;
    if (holds_items(*item) && seen.insert(item.get()).second) pending.emplace_back(item.get(), 0);
  }
  return nullptr;
}

}  // namespace tindrel::commands

namespace tindrel::commands {

void adopt_items(const Node& menu) {
  std::vector<Node> order{menu};
  std::unordered_set<const MenuNode*> seen{menu.get()};
  for (std::size_t next = 0; next < order.size(); ++next) {
    for (const Node& item : order[next]->items) {
      if (seen.insert(item.get()).second) order.push_back(item);
    }
  }
  // Items come after their menus: settle them first.
  for (auto node = order.rbegin(); node != order.rend(); ++node) {
    for (const Node& item : (*node)->items) add_holder(*item, *node);
    (*node)->depth = depth_of_items(**node);
  }
}

}  // namespace tindrel::commands
