#pragma once

// What the facilities share for the pages of window "main": the resource
// handles, the listeners, and the channel that carries events to the page.
// All of it belongs to the page that made it: a new page starts empty.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "shell/base/result.h"
#include "shell/commands/facilities/image_budget.h"
#include "shell/commands/facilities/image_limits.h"
#include "shell/commands/facilities/image_queue.h"
#include "shell/platform/platform.h"

namespace tindrel::commands {

struct MenuNode;

using Resource = std::variant<std::shared_ptr<MenuNode>, std::shared_ptr<const platform::Image>>;

// Ids count up and are never given twice in a run, so a closed handle never
// names a newer resource.
class ResourceTable {
 public:
  static constexpr std::size_t capacity = 10000;

  Result<std::uint32_t> add(Resource resource);
  Result<Resource> find(std::int64_t id) const;
  Result<void> close(std::int64_t id);
  void clear();
  // The id the resource is open under, found without a walk through the table.
  std::optional<std::uint32_t> id_of(const Resource& resource) const;

  template <typename T>
  Result<std::shared_ptr<T>> get(std::int64_t id, std::string_view kind) const {
    Result<Resource> found = find(id);
    if (!found) return found.error();
    if (auto* held = std::get_if<std::shared_ptr<T>>(&*found)) return *held;
    return fail("Resource " + std::to_string(id) + " is no " + std::string(kind) + ".");
  }

 private:
  std::map<std::uint32_t, Resource> resources_;
  // Each open resource's id, by the object it holds: the menu facility looks a
  // node up before it opens it again, so one object is open under one id.
  std::unordered_map<const void*, std::uint32_t> ids_;
  std::uint32_t next_id_ = 1;
};

// A callback the page registered with its bridge, by the id it gave.
struct Listener {
  std::uint64_t id = 0;
  std::string event;
  std::int64_t handler = 0;
};

class Listeners {
 public:
  static constexpr std::size_t capacity = 10000;

  Result<std::uint64_t> add(std::string event, std::int64_t handler);
  // Whether there was such a listener.
  bool remove(std::string_view event, std::uint64_t id);
  std::vector<Listener> of(std::string_view event) const;
  void clear() { listeners_.clear(); }

 private:
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

struct FacilityState {
  explicit FacilityState(platform::Desktop& desktop) : desktop(desktop) {}

  platform::Desktop& desktop;
  ResourceTable resources;
  Listeners events;
  Listeners app_events;
  // Counts the pages shown in window "main"; a menu item remembers the page
  // whose handler it calls.
  std::uint64_t page = 1;
  // Every menu item made, by the key the desktop reports when it is chosen.
  std::map<std::uint64_t, std::weak_ptr<MenuNode>> menu_nodes;
  std::uint64_t next_menu_key = 1;
  std::size_t menu_nodes_swept_at = 2 * ResourceTable::capacity;
  // The menu shown as the menu bar, which outlives the page that set it.
  std::shared_ptr<MenuNode> menu_bar;
  std::shared_ptr<ImageBudget> image_budget = std::make_shared<ImageBudget>(image_budget_bytes);
  // Set up by shell_facilities; runs jobs at once where nothing else was given.
  std::unique_ptr<ImageQueue> images = std::make_unique<ImageQueue>();

  // Calls the page's callback `handler` with the payload, in our own pages
  // of window "main" only.
  void call_page(std::int64_t handler, const nlohmann::json& payload) const;
  // Once for all the listeners of the event, each getting {event, id, payload}.
  void deliver_event(const std::string& event, const std::vector<Listener>& listeners,
                     const nlohmann::json& payload) const;
  void page_replaced();
};

}  // namespace tindrel::commands
