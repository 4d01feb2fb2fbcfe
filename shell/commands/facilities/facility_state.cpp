#include "shell/commands/facilities/facility_state.h"

#include <algorithm>

#include "shell/commands/page_start_script.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {
namespace {

const void* held_object(const Resource& resource) {
  return std::visit([](const auto& held) -> const void* { return held.get(); }, resource);
}

}  // namespace

Result<std::uint32_t> ResourceTable::add(Resource resource) {
  if (resources_.size() >= capacity) {
    return fail("Too many resources are open (" + std::to_string(capacity) +
                "); close some with plugin:resources|close first.");
  }
  const std::uint32_t id = next_id_++;
  ids_.try_emplace(held_object(resource), id);
  resources_.emplace(id, std::move(resource));
  return id;
}

Result<Resource> ResourceTable::find(std::int64_t id) const {
  // The range is tested before the cast, which would otherwise cut 4294967297 down to 1 and find a
  // different resource.
  auto found = id > 0 && id <= UINT32_MAX ? resources_.find(static_cast<std::uint32_t>(id))
                                          : resources_.end();
  if (found == resources_.end()) {
    return fail("Resource " + std::to_string(id) + " does not exist or was closed.");
  }
  // A copy of the shared pointer, so the caller's resource stays alive even if its id is closed
  // meanwhile.
  return found->second;
}

std::optional<std::uint32_t> ResourceTable::id_of(const Resource& resource) const {
  auto found = ids_.find(held_object(resource));
  if (found == ids_.end()) return std::nullopt;
  return found->second;
}

Result<void> ResourceTable::close(std::int64_t id) {
  Result<Resource> found = find(id);
  if (!found) return found.error();
  resources_.erase(static_cast<std::uint32_t>(id));
  if (auto indexed = ids_.find(held_object(*found));
      indexed != ids_.end() && indexed->second == id) {
    ids_.erase(indexed);
  }
  return Done{};
}

void ResourceTable::clear() {
  resources_.clear();
  ids_.clear();
}

Result<std::uint64_t> Listeners::add(std::string event, std::int64_t handler) {
  if (listeners_.size() >= capacity) {
    return fail("Too many listeners (" + std::to_string(capacity) + "); remove some first.");
  }
  const std::uint64_t id = next_id_++;
  // Duplicates are kept: a handler added twice has two ids and is called twice.
  listeners_.push_back(Listener{id, std::move(event), handler});
  return id;
}

bool Listeners::remove(std::string_view event, std::uint64_t id) {
  return std::erase_if(listeners_, [&](const Listener& listener) {
           // Both must match, so a right id with another event's name removes nothing.
           return listener.id == id && listener.event == event;
         }) > 0;
}

std::vector<Listener> Listeners::of(std::string_view event) const {
  std::vector<Listener> found;
  for (const Listener& listener : listeners_) {
    if (listener.event == event) found.push_back(listener);
  }
  return found;
}

namespace {

void send_to_page(platform::Desktop& desktop, const nlohmann::json& message) {
  desktop.run_in_page(
      main_window_label,
      page_push_script(own_origin,
                       message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

}  // namespace

void FacilityState::call_page(std::int64_t handler, const nlohmann::json& payload) const {
  send_to_page(desktop, {{"callback", handler}, {"payload", payload}});
}

void FacilityState::deliver_event(const std::string& event, const std::vector<Listener>& listeners,
                                  const nlohmann::json& payload) const {
  if (listeners.empty()) return;
  nlohmann::json handlers = nlohmann::json::array();
  // Handlers 7 and 9 with ids 1 and 2 become [[7, 1], [9, 2]].
  for (const Listener& listener : listeners) handlers.push_back({listener.handler, listener.id});
  send_to_page(desktop, {{"event", event}, {"payload", payload}, {"listeners", handlers}});
}

void FacilityState::page_replaced() {
  resources.clear();
  events.clear();
  app_events.clear();
  ++page;
  // Must follow resources.clear(), which drops the table's shares: only then do items nobody else
  // holds count as expired. Those still held elsewhere keep their keys.
  std::erase_if(menu_nodes, [](const auto& entry) { return entry.second.expired(); });
}

}  // namespace tindrel::commands
