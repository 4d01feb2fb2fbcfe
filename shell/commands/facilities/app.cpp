/*
 * Answers a page's questions about the application from values fixed when the table is built, and
 * carries window events to the page. Registering stores a page callback number in the shared state
 * and hands back an id; window_event_happened() later looks up the callbacks stored for its event
 * and calls them one by one. Both ends must therefore be given the same FacilityState.
 */
#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {
namespace {

// What the application reports to its listeners.
constexpr std::string_view close_requested = "close-requested";
constexpr std::string_view focus_changed = "focus-changed";

// Accepts just the two names that window_event_happened() looks up, so no listener can be stored
// under a name that would never be called.
Result<std::string> app_event(const Arguments& arguments) {
  Result<std::string> event = arguments.text("event");
  if (!event) return event.error();
  if (*event != close_requested && *event != focus_changed) {
    return arguments.invalid("event", "close-requested or focus-changed");
  }
  return event;
}

// The value is captured once and copied into each reply; arguments sent along are ignored.
CommandEntry answer(std::string name, nlohmann::json value) {
  return CommandEntry{std::move(name), [value = std::move(value)](const Arguments&) {
                        return Result<nlohmann::json>(value);
                      }};
}

}  // namespace

// Without a state the fixed answers still work, registering fails and removing succeeds with null.
Facility app_facility(AppFacts facts, std::shared_ptr<FacilityState> state) {
  return table_facility(
      "app", {
                 answer("name", facts.name),
                 answer("version", facts.version),
                 answer("identifier", facts.identifier),
                 answer("bundle_type", facts.bundle_type),
                 answer("shell_version", facts.shell_version),
                 answer("supports_multiple_windows", false),
                 CommandEntry{"register_listener",
                              [state](const Arguments& arguments) -> Result<nlohmann::json> {
                                Result<std::string> event = app_event(arguments);
                                if (!event) return event.error();
                                Result<std::int64_t> handler =
                                    arguments.integer("handler", 0, largest_id);
                                if (!handler) return handler.error();
                                // Checked after the arguments, so a malformed call gets the same
                                // failure text with or without a state.
                                if (!state) return fail("The application has no listeners here.");
                                Result<std::uint64_t> id = state->app_events.add(*event, *handler);
                                if (!id) return id.error();
                                return nlohmann::json(*id);
                              }},
                 CommandEntry{"remove_listener",
                              [state](const Arguments& arguments) -> Result<nlohmann::json> {
                                Result<std::string> event = app_event(arguments);
                                if (!event) return event.error();
                                Result<std::int64_t> id = arguments.integer("id", 0, largest_id);
                                if (!id) return id.error();
                                // The id was read with a minimum of 0, so the cast to unsigned
                                // keeps its value. An unknown id also answers null.
                                if (state)
                                  state->app_events.remove(*event, static_cast<std::uint64_t>(*id));
                                return nlohmann::json(nullptr);
                              }},
             });
}

void window_event_happened(FacilityState& state, const std::string& label,
                           platform::WindowEvent event) {
  using platform::WindowEvent;
  const std::string_view name =
      event == WindowEvent::close_requested ? close_requested : focus_changed;
  nlohmann::json payload{{"label", label}};
  // A close request carries the label alone. For window "main", gaining focus sends {"label":
  // "main", "focused": true}; an event that is neither a close request nor focused sends false.
  if (event != WindowEvent::close_requested) payload["focused"] = event == WindowEvent::focused;
  // of() returns copies, so the loop does not walk the live list.
  for (const Listener& listener : state.app_events.of(name)) {
    state.call_page(listener.handler, payload);
  }
}

}  // namespace tindrel::commands
