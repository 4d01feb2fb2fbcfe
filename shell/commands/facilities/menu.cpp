#include <algorithm>
#include <functional>

#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/facilities/menu_accelerator.h"
#include "shell/commands/facilities/menu_node.h"
#include "shell/commands/facilities/menu_tree.h"
#include "shell/commands/permission_check.h"
#include "shell/platform/standard_menu.h"

namespace tindrel::commands {
namespace {

// Counted in bytes, and also the limit for an id. The error texts below spell both limits out as
// 1000, so change them together.
constexpr std::size_t longest_text = 1000;
constexpr std::size_t most_items = 1000;

// "Menu, Submenu, MenuItem, Check or Separator"
std::string kinds_the_page_makes() {
  std::vector<std::string_view> names;
  for (const MenuKindName& entry : menu_kind_names) {
    if (entry.made_by_page) names.push_back(entry.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

// A Standard item counts as having text, so set_text can relabel it. A Menu has none: the bar and
// the popup show its children alone.
bool has_text(const MenuNode& node) {
  return node.kind != MenuKind::menu && node.kind != MenuKind::separator;
}

// The remove command needs two nodes at once and reads the second under another name, hence the
// parameter.
Result<Node> node_argument(const FacilityState& state, const Arguments& arguments,
                           std::string_view name = "rid") {
  Result<std::int64_t> rid = arguments.integer(name, 0, UINT32_MAX);
  if (!rid) return rid.error();
  return state.resources.get<MenuNode>(*rid, "menu or menu item");
}

// Callers may use the node's items without testing its kind again.
Result<Node> container_argument(const FacilityState& state, const Arguments& arguments) {
  Result<Node> node = node_argument(state, arguments);
  if (!node) return node;
  if (!holds_items(**node))
    return fail("The " + std::string(kind_name((*node)->kind)) + " holds no items.");
  return node;
}

// The rid the page knows the node by, a new one if it has none open.
Result<std::uint32_t> rid_of(FacilityState& state, const Node& node) {
  // Describing a node twice gives the same rid while it is open, so listing a menu again and again
  // does not fill the table with doubles.
  if (std::optional<std::uint32_t> known = state.resources.id_of(node)) return *known;
  return state.resources.add(node);
}

// The common answer of commands that hand a node to the page. It may have to add the node to the
// resource table, so even a plain listing can fail here.
Result<nlohmann::json> describe(FacilityState& state, const Node& node) {
  Result<std::uint32_t> rid = rid_of(state, node);
  if (!rid) return rid.error();
  return nlohmann::json{{"rid", *rid}, {"id", node->id}, {"kind", kind_name(node->kind)}};
}

// What the desktop is given is bounded: shared submenus are drawn once per
// place, so a lattice of them would grow without end.
constexpr int most_entries = 10000;

// Copies a node and what lies below it. The budget is passed by reference: it is one count for the
// whole tree, not one for each branch.
platform::MenuEntry entry_of(const MenuNode& node, int depth, int& budget) {
  platform::MenuEntry entry;
  switch (node.kind) {
    case MenuKind::menu:
    case MenuKind::submenu:
      // The desktop has no separate kind for a Menu; callers drop this outer entry and use its
      // children.
      entry.kind = platform::MenuEntryKind::submenu;
      break;
    case MenuKind::item:
      entry.kind = platform::MenuEntryKind::item;
      break;
    case MenuKind::check:
      entry.kind = platform::MenuEntryKind::check;
      break;
    case MenuKind::separator:
      entry.kind = platform::MenuEntryKind::separator;
      break;
    case MenuKind::standard:
      entry.kind = platform::MenuEntryKind::standard;
      break;
  }
  // menu_item_chosen looks nodes up by this key, so the copy has to carry it.
  entry.key = node.key;
  entry.text = node.text;
  entry.enabled = node.enabled;
  entry.checked = node.checked;
  entry.accelerator = node.accelerator;
  entry.icon = node.icon;
  entry.standard_action = node.standard_action;
  // The top is at depth 0, so an entry at depth 16 is still made but goes out without its
  // children.
  if (depth >= deepest_menu) return entry;
  for (const Node& item : node.items) {
    // With 10000 to spend, the 10001st entry stops the loop. The count then stays below zero, so
    // the enclosing loops stop at their next item too. What is over the limit is left out without
    // an error.
    if (--budget < 0) break;
    entry.children.push_back(entry_of(*item, depth + 1, budget));
  }
  return entry;
}

platform::MenuEntry entry_of(const MenuNode& node) {
  int budget = most_entries;
  return entry_of(node, 0, budget);
}

Result<void> show_menu_bar(const FacilityState& state) {
  if (!state.menu_bar) return Done{};
  return state.desktop.install_menu_bar(entry_of(*state.menu_bar).children);
}

// After a change to `changed`: the bar is built anew only when it shows it.
Result<void> show_menu_bar_after(const FacilityState& state, const MenuNode& changed) {
  if (!state.menu_bar) return Done{};
  if (!is_within(changed, *state.menu_bar)) return Done{};
  return show_menu_bar(state);
}

Node make_node(FacilityState& state, MenuKind kind, std::string id) {
  auto node = std::make_shared<MenuNode>();
  node->kind = kind;
  node->key = state.next_menu_key++;
  node->id = id.empty() ? "item-" + std::to_string(node->key) : std::move(id);
  node->page = state.page;
  // Swept once the map has doubled since the last sweep, so that each item
  // made costs the same however many there are.
  if (state.menu_nodes.size() >= state.menu_nodes_swept_at) {
    std::erase_if(state.menu_nodes, [](const auto& entry) { return entry.second.expired(); });
    state.menu_nodes_swept_at = std::max(2 * ResourceTable::capacity, 2 * state.menu_nodes.size());
  }
  state.menu_nodes[node->key] = node;
  return node;
}

Result<std::string> item_text(const Arguments& arguments, std::string_view name = "text") {
  Result<std::string> text = arguments.text(name);
  if (!text) return text;
  // The limit is on bytes, not letters: "é" takes two in UTF-8.
  if (text->size() > longest_text) return arguments.invalid(name, "a text of at most 1000 bytes");
  return text;
}

// Turns a list of rids into nodes in the same order. One bad rid refuses the whole list, so
// callers never insert a part of it. The same rid given twice yields the same node twice.
Result<std::vector<Node>> items_argument(const FacilityState& state, const Arguments& arguments,
                                         std::string_view name) {
  Result<const nlohmann::json*> list = arguments.value(name);
  if (!list) return list.error();
  if (!(*list)->is_array() || (*list)->size() > most_items) {
    return arguments.invalid(name, "a list of at most 1000 menu item rids");
  }
  std::vector<Node> items;
  for (const nlohmann::json& rid : **list) {
    // Tested first because get would throw on a value that is not a number, instead of giving the
    // page an error.
    if (!rid.is_number_integer()) return arguments.invalid(name, "a list of menu item rids");
    Result<Node> item = state.resources.get<MenuNode>(rid.get<std::int64_t>(), "menu item");
    if (!item) return item.error();
    // A Menu stands only at the top, as the bar or as a popup; nesting is what a Submenu is for.
    if ((*item)->kind == MenuKind::menu) return fail("A menu cannot be an item of another menu.");
    items.push_back(*item);
  }
  return items;
}

Result<nlohmann::json> new_node(FacilityState& state, const Arguments& arguments) {
  Result<std::string> kind_text = arguments.text("kind");
  if (!kind_text) return kind_text.error();
  const MenuKindName* known = std::find_if(
      std::begin(menu_kind_names), std::end(menu_kind_names),
      [&](const MenuKindName& entry) { return entry.made_by_page && entry.name == *kind_text; });
  if (known == std::end(menu_kind_names)) return arguments.invalid("kind", kinds_the_page_makes());
  const MenuKind kind = known->kind;

  Result<std::optional<std::string>> id = arguments.optional_text("id");
  if (!id) return id.error();
  if (*id && ((*id)->empty() || (*id)->size() > longest_text)) {
    return arguments.invalid("id", "a text of 1 to 1000 bytes");
  }
  Node node = make_node(state, kind, id->value_or(""));
  if (has_text(*node)) {
    Result<std::string> text = item_text(arguments);
    if (!text) return text.error();
    node->text = std::move(*text);
  }
  Result<bool> enabled = arguments.flag("enabled", true);
  if (!enabled) return enabled.error();
  node->enabled = *enabled;
  if (kind == MenuKind::check) {
    Result<bool> checked = arguments.flag("checked", false);
    if (!checked) return checked.error();
    node->checked = *checked;
  }
  if (kind == MenuKind::item || kind == MenuKind::check) {
    if (Result<std::optional<std::string>> accelerator = arguments.optional_text("accelerator");
        !accelerator) {
      return accelerator.error();
    } else if (*accelerator) {
      Result<platform::MenuAccelerator> parsed = parse_accelerator(**accelerator);
      if (!parsed) return parsed.error();
      node->accelerator = *parsed;
    }
    if (arguments.has("icon")) {
      Result<std::int64_t> icon_rid = arguments.integer("icon", 0, UINT32_MAX);
      if (!icon_rid) return icon_rid.error();
      Result<std::shared_ptr<const platform::Image>> icon =
          state.resources.get<const platform::Image>(*icon_rid, "image");
      if (!icon) return icon.error();
      node->icon = *icon;
    }
    Result<std::optional<std::int64_t>> handler =
        arguments.optional_integer("handler", 0, largest_id);
    if (!handler) return handler.error();
    if (*handler) node->handler = **handler;
  }
  if (holds_items(*node) && arguments.has("items")) {
    Result<std::vector<Node>> items = items_argument(state, arguments, "items");
    if (!items) return items.error();
    if (auto held = can_hold(node, *items); !held) return held.error();
    insert_items(node, 0, *items);
  }
  return describe(state, node);
}

// The shell's standard menu, the same list the window's own menu bar shows,
// its items doing what the shell's own do.
Result<nlohmann::json> default_menu(FacilityState& state, const std::string& product_name) {
  Node menu = make_node(state, MenuKind::menu, "");
  for (const platform::StandardSubmenu& standard : platform::standard_menu(product_name)) {
    Node submenu = make_node(state, MenuKind::submenu, "");
    submenu->text = standard.text;
    for (const platform::StandardMenuItem& item : standard.items) {
      if (item.text.empty()) {
        submenu->items.push_back(make_node(state, MenuKind::separator, ""));
        continue;
      }
      Node node = make_node(state, MenuKind::standard, item.action);
      node->text = item.text;
      node->standard_action = item.action;
      submenu->items.push_back(node);
    }
    menu->items.push_back(submenu);
  }
  return describe(state, menu);
}

Result<std::size_t> position_argument(const Arguments& arguments, std::size_t size,
                                      bool one_past_end) {
  // With 3 items, an insertion may go to 0 through 3, where 3 means the end, and a removal may
  // name 0 through 2.
  const auto last = static_cast<std::int64_t>(one_past_end ? size : size - 1);
  // For an empty list size - 1 wraps around, so this must return before last is used as a range.
  if (!one_past_end && size == 0) return fail("The menu has no items.");
  Result<std::int64_t> position = arguments.integer("position", 0, last);
  if (!position) return position.error();
  return static_cast<std::size_t>(*position);
}

Result<nlohmann::json> add_items(FacilityState& state, const Arguments& arguments,
                                 std::function<Result<std::size_t>(const MenuNode&)> where) {
  Result<Node> menu = container_argument(state, arguments);
  if (!menu) return menu.error();
  Result<std::vector<Node>> items = items_argument(state, arguments, "items");
  if (!items) return items.error();
  if ((*menu)->items.size() + items->size() > most_items) {
    return fail("A menu holds at most 1000 items.");
  }
  if (auto held = can_hold(*menu, *items); !held) return held.error();
  Result<std::size_t> at = where(**menu);
  if (!at) return at.error();
  insert_items(*menu, *at, *items);
  if (auto shown = show_menu_bar_after(state, **menu); !shown) return shown.error();
  return nlohmann::json(nullptr);
}

// A command on one item or menu that answers with something about it.
CommandEntry on_node(
    std::shared_ptr<FacilityState> state, std::string name,
    std::function<Result<nlohmann::json>(FacilityState&, MenuNode&, const Arguments&)> body,
    bool changes = false) {
  // The command runs after on_node has returned, so it holds its own copies of the state pointer
  // and the body.
  return CommandEntry{std::move(name),
                      [state, body, changes](const Arguments& arguments) -> Result<nlohmann::json> {
                        Result<Node> node = node_argument(*state, arguments);
                        if (!node) return node.error();
                        Result<nlohmann::json> answer = body(*state, **node, arguments);
                        // A failed body or one that only reads skips the rebuild. Pass changes as
                        // true for a body that alters what entry_of copies, or the bar goes on
                        // showing the old value.
                        if (!answer || !changes) return answer;
                        if (auto shown = show_menu_bar_after(*state, **node); !shown) {
                          return shown.error();
                        }
                        return answer;
                      }};
}

// For a Separator and "text" this reads "A Separator has no text."
Failure cannot(const MenuNode& node, std::string_view what) {
  return fail("A " + std::string(kind_name(node.kind)) + " has no " + std::string(what) + ".");
}

Result<nlohmann::json> popup(FacilityState& state, const Arguments& arguments) {
  Result<Node> menu = container_argument(state, arguments);
  if (!menu) return menu.error();
  Result<std::optional<std::string>> window = arguments.optional_text("window");
  if (!window) return window.error();
  std::optional<platform::PixelPosition> at;
  if (const nlohmann::json* position = arguments.optional_value("at")) {
    const Arguments point(*position, arguments.command() + " at");
    constexpr std::int64_t limit = 1 << 16;
    Result<std::int64_t> x = point.integer("x", 0, limit);
    if (!x) return x.error();
    Result<std::int64_t> y = point.integer("y", 0, limit);
    if (!y) return y.error();
    at = platform::PixelPosition{static_cast<int>(*x), static_cast<int>(*y)};
  }
  const std::string label = window->value_or(std::string(main_window_label));
  if (label != main_window_label) return fail("There is no window labelled " + label + ".");
  if (auto shown = state.desktop.popup_menu(label, entry_of(**menu).children, at); !shown)
    return shown.error();
  return nlohmann::json(nullptr);
}

Result<nlohmann::json> set_as_menu_bar(FacilityState& state, const Arguments& arguments) {
  Result<Node> menu = node_argument(state, arguments);
  if (!menu) return menu.error();
  // A Submenu holds items as well, so the kind is tested here rather than through
  // container_argument.
  if ((*menu)->kind != MenuKind::menu) return fail("Only a Menu can be the menu bar.");
  if (Result<std::optional<std::string>> window = arguments.optional_text("window"); !window) {
    return window.error();
  } else if (*window && **window != main_window_label) {
    return fail("There is no window labelled " + **window + ".");
  }
  // The new menu goes in before drawing because show_menu_bar reads state.menu_bar. If the desktop
  // refuses it, the old one, or none, is put back, so that later changes are not checked against a
  // bar that was never installed.
  Node previous = std::exchange(state.menu_bar, *menu);
  if (auto shown = show_menu_bar(state); !shown) {
    state.menu_bar = previous;
    return shown.error();
  }
  return nlohmann::json(nullptr);
}

// The desktop has no help or windows menu of its own: a submenu is accepted
// and left where it is.
Result<nlohmann::json> set_as_role_menu(FacilityState& state, const Arguments& arguments) {
  Result<Node> menu = node_argument(state, arguments);
  if (!menu) return menu.error();
  if ((*menu)->kind != MenuKind::submenu) return fail("Only a Submenu can take this role.");
  return nlohmann::json(nullptr);
}

}  // namespace

Facility menu_facility(std::shared_ptr<FacilityState> state, std::string product_name) {
  using Args = const Arguments&;
  return table_facility(
      "menu",
      {
          CommandEntry{"new", [state](Args arguments) { return new_node(*state, arguments); }},
          CommandEntry{"create_default",
                       [state, product_name](Args) -> Result<nlohmann::json> {
                         Result<nlohmann::json> made = default_menu(*state, product_name);
                         if (!made) return made;
                         Result<Node> menu = state->resources.get<MenuNode>(
                             (*made)["rid"].get<std::int64_t>(), "menu");
                         if (menu) adopt_items(*menu);
                         return made;
                       }},
          CommandEntry{"append",
                       [state](Args arguments) {
                         return add_items(*state, arguments, [](const MenuNode& menu) {
                           return Result<std::size_t>(menu.items.size());
                         });
                       }},
          CommandEntry{"prepend",
                       [state](Args arguments) {
                         return add_items(*state, arguments,
                                          [](const MenuNode&) { return Result<std::size_t>(0); });
                       }},
          CommandEntry{"insert",
                       [state](Args arguments) {
                         return add_items(*state, arguments, [&arguments](const MenuNode& menu) {
                           return position_argument(arguments, menu.items.size(), true);
                         });
                       }},
          CommandEntry{"remove",
                       [state](Args arguments) -> Result<nlohmann::json> {
                         Result<Node> menu = container_argument(*state, arguments);
                         if (!menu) return menu.error();
                         Result<Node> item = node_argument(*state, arguments, "item");
                         if (!item) return item.error();
                         auto& list = (*menu)->items;
                         auto found = std::find(list.begin(), list.end(), *item);
                         if (found == list.end()) return fail("The item is not in the menu.");
                         remove_item_at(*menu, static_cast<std::size_t>(found - list.begin()));
                         if (auto shown = show_menu_bar_after(*state, **menu); !shown) {
                           return shown.error();
                         }
                         return nlohmann::json(nullptr);
                       }},
          CommandEntry{"remove_at",
                       [state](Args arguments) -> Result<nlohmann::json> {
                         Result<Node> menu = container_argument(*state, arguments);
                         if (!menu) return menu.error();
                         auto& list = (*menu)->items;
                         Result<std::size_t> at = position_argument(arguments, list.size(), false);
                         if (!at) return at.error();
                         Node removed = list[*at];
                         remove_item_at(*menu, *at);
                         if (auto shown = show_menu_bar_after(*state, **menu); !shown) {
                           return shown.error();
                         }
                         return describe(*state, removed);
                       }},
          CommandEntry{"items",
                       [state](Args arguments) -> Result<nlohmann::json> {
                         Result<Node> menu = container_argument(*state, arguments);
                         if (!menu) return menu.error();
                         nlohmann::json items = nlohmann::json::array();
                         for (const Node& item : (*menu)->items) {
                           Result<nlohmann::json> described = describe(*state, item);
                           if (!described) return described.error();
                           items.push_back(std::move(*described));
                         }
                         return items;
                       }},
          CommandEntry{"get",
                       [state](Args arguments) -> Result<nlohmann::json> {
                         Result<Node> menu = container_argument(*state, arguments);
                         if (!menu) return menu.error();
                         Result<std::string> id = arguments.text("id");
                         if (!id) return id.error();
                         Node found = find_by_id(**menu, *id);
                         if (!found) return nlohmann::json(nullptr);
                         return describe(*state, found);
                       }},
          CommandEntry{"popup", [state](Args arguments) { return popup(*state, arguments); }},
          on_node(state, "text",
                  [](FacilityState&, MenuNode& node, Args) -> Result<nlohmann::json> {
                    if (!has_text(node)) return cannot(node, "text");
                    return nlohmann::json(node.text);
                  }),
          on_node(
              state, "set_text",
              [](FacilityState&, MenuNode& node, Args arguments) -> Result<nlohmann::json> {
                if (!has_text(node)) return cannot(node, "text");
                Result<std::string> text = item_text(arguments);
                if (!text) return text.error();
                node.text = std::move(*text);
                return nlohmann::json(nullptr);
              },
              true),
          on_node(state, "is_enabled",
                  [](FacilityState&, MenuNode& node, Args) -> Result<nlohmann::json> {
                    return nlohmann::json(node.enabled);
                  }),
          on_node(
              state, "set_enabled",
              [](FacilityState&, MenuNode& node, Args arguments) -> Result<nlohmann::json> {
                Result<const nlohmann::json*> enabled = arguments.value("enabled");
                if (!enabled) return enabled.error();
                if (!(*enabled)->is_boolean()) return arguments.invalid("enabled", "true or false");
                node.enabled = (*enabled)->get<bool>();
                return nlohmann::json(nullptr);
              },
              true),
          on_node(state, "is_checked",
                  [](FacilityState&, MenuNode& node, Args) -> Result<nlohmann::json> {
                    if (node.kind != MenuKind::check) return cannot(node, "check mark");
                    return nlohmann::json(node.checked);
                  }),
          on_node(
              state, "set_checked",
              [](FacilityState&, MenuNode& node, Args arguments) -> Result<nlohmann::json> {
                if (node.kind != MenuKind::check) return cannot(node, "check mark");
                Result<const nlohmann::json*> checked = arguments.value("checked");
                if (!checked) return checked.error();
                if (!(*checked)->is_boolean()) return arguments.invalid("checked", "true or false");
                node.checked = (*checked)->get<bool>();
                return nlohmann::json(nullptr);
              },
              true),
          on_node(
              state, "set_accelerator",
              [](FacilityState&, MenuNode& node, Args arguments) -> Result<nlohmann::json> {
                if (node.kind != MenuKind::item && node.kind != MenuKind::check)
                  return cannot(node, "accelerator");
                Result<std::optional<std::string>> text = arguments.optional_text("accelerator");
                if (!text) return text.error();
                if (!*text) {
                  node.accelerator.reset();
                  return nlohmann::json(nullptr);
                }
                Result<platform::MenuAccelerator> parsed = parse_accelerator(**text);
                if (!parsed) return parsed.error();
                node.accelerator = *parsed;
                return nlohmann::json(nullptr);
              },
              true),
          on_node(
              state, "set_icon",
              [](FacilityState& state, MenuNode& node, Args arguments) -> Result<nlohmann::json> {
                if (node.kind != MenuKind::item && node.kind != MenuKind::check)
                  return cannot(node, "icon");
                Result<std::optional<std::int64_t>> rid =
                    arguments.optional_integer("icon", 0, UINT32_MAX);
                if (!rid) return rid.error();
                if (!*rid) {
                  node.icon.reset();
                  return nlohmann::json(nullptr);
                }
                Result<std::shared_ptr<const platform::Image>> icon =
                    state.resources.get<const platform::Image>(**rid, "image");
                if (!icon) return icon.error();
                node.icon = *icon;
                return nlohmann::json(nullptr);
              },
              true),
          CommandEntry{"set_as_app_menu",
                       [state](Args arguments) { return set_as_menu_bar(*state, arguments); }},
          CommandEntry{"set_as_window_menu",
                       [state](Args arguments) { return set_as_menu_bar(*state, arguments); }},
          CommandEntry{"set_as_help_menu",
                       [state](Args arguments) { return set_as_role_menu(*state, arguments); }},
          CommandEntry{"set_as_windows_menu",
                       [state](Args arguments) { return set_as_role_menu(*state, arguments); }},
      });
}

void menu_item_chosen(FacilityState& state, std::uint64_t key) {
  auto found = state.menu_nodes.find(key);
  if (found == state.menu_nodes.end()) return;
  // The lock keeps the node alive through the call to the page below, even if its last menu lets
  // go of it meanwhile.
  Node node = found->second.lock();
  if (!node) {
    // The node is gone, so its dead entry is dropped now instead of waiting for the sweep in
    // make_node.
    state.menu_nodes.erase(found);
    return;
  }
  if (node->kind == MenuKind::check) {
    // Flipped before the handler is called, so a page that then asks is_checked gets the new
    // state.
    node->checked = !node->checked;
    (void)show_menu_bar_after(state, *node);
  }
  // A handler of an earlier page is no callback of this one.
  if (node->handler && node->page == state.page) state.call_page(*node->handler, node->id);
}

}  // namespace tindrel::commands
