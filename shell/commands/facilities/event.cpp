/*
 * Lets a page listen for named events and send them, with the listeners kept in the shared state.
 * Listening stores a callback number under the event's name and returns an id, which unlistening
 * needs together with the same name. Emitting collects the listeners of the name and passes them
 * with the payload to the state, which sends them to the page in one message. Names go through one
 * check in all four commands, so a name that can be emitted can also be listened for.
 */
#include <algorithm>
#include <cctype>

#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {
namespace {

// Counted in bytes. The failure text below spells out the limit, so the two must change together.
constexpr std::size_t longest_event_name = 256;
Result<std::string> event_name(const Arguments& arguments) {
  Result<std::string> name = arguments.text("event");
  if (!name) return name.error();
  // The empty name needs its own test, because all_of() is true for an empty range. The lambda
  // takes unsigned char since isalnum() is undefined for negative values, which bytes above 127
  // can be as plain char.
  const bool valid = !name->empty() && name->size() <= longest_event_name &&
                     std::all_of(name->begin(), name->end(), [](unsigned char c) {
                       return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
                     });
  if (!valid) {
    return arguments.invalid("event", "a name of 1 to 256 letters, digits, -, /, : or _");
  }
  return name;
}

// A target is a label, or {"label": ...} as the page's window objects send it.
Result<std::string> target_label(const Arguments& arguments) {
  // Missing and null targets fail here, so a caller for whom the target is optional asks has()
  // first.
  Result<const nlohmann::json*> target = arguments.value("target");
  if (!target) return target.error();
  const nlohmann::json& value = **target;
  // "main" and {"label": "main"} both give "main"; {"label": 7} and {} fall through to the
  // failure.
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object()) {
    auto label = value.find("label");
    if (label != value.end() && label->is_string()) return label->get<std::string>();
  }
  return arguments.invalid("target", "a window label or an object with a label");
}

// The listeners are looked up at the moment of sending, so one added afterwards does not get this
// event.
void deliver(const FacilityState& state, const std::string& event, const nlohmann::json& payload) {
  state.deliver_event(event, state.events.of(event), payload);
}

// An event sent without a payload reaches its listeners with null instead of failing.
nlohmann::json payload_of(const Arguments& arguments) {
  const nlohmann::json* payload = arguments.optional_value("payload");
  return payload ? *payload : nlohmann::json(nullptr);
}

}  // namespace

// Each command holds a share of the state, which keeps it alive as long as the table. They use it
// without a test, so it must not be null, unlike the one given to app_facility().
Facility event_facility(std::shared_ptr<FacilityState> state) {
  return table_facility(
      "event",
      {
          CommandEntry{"listen",
                       [state](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> event = event_name(arguments);
                         if (!event) return event.error();
                         Result<std::int64_t> handler = arguments.integer("handler", 0, largest_id);
                         if (!handler) return handler.error();
                         // Only the page's own window listens: every call comes from "main".
                         if (arguments.has("target")) {
                           // A malformed target fails the call before anything is stored; the
                           // label itself is not kept with the listener.
                           Result<std::string> target = target_label(arguments);
                           if (!target) return target.error();
                         }
                         // Ids of `events` and `app_events` are counted separately, so the same
                         // number may name a listener in each.
                         Result<std::uint64_t> id = state->events.add(*event, *handler);
                         if (!id) return id.error();
                         return nlohmann::json(*id);
                       }},
          CommandEntry{"unlisten",
                       [state](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> event = event_name(arguments);
                         if (!event) return event.error();
                         Result<std::int64_t> id = arguments.integer("eventId", 0, largest_id);
                         if (!id) return id.error();
                         // Removing a listener twice is no failure, as with the page's own events.
                         state->events.remove(*event, static_cast<std::uint64_t>(*id));
                         return nlohmann::json(nullptr);
                       }},
          CommandEntry{"emit",
                       [state](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> event = event_name(arguments);
                         if (!event) return event.error();
                         // The answer is null whether or not anyone listens, so the sender cannot
                         // tell.
                         deliver(*state, *event, payload_of(arguments));
                         return nlohmann::json(nullptr);
                       }},
          CommandEntry{"emit_to",
                       [state](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> target = target_label(arguments);
                         if (!target) return target.error();
                         Result<std::string> event = event_name(arguments);
                         if (!event) return event.error();
                         // Listeners live in the pages of window "main"; another label has none.
                         if (*target == main_window_label) {
                           deliver(*state, *event, payload_of(arguments));
                         }
                         return nlohmann::json(nullptr);
                       }},
      });
}

}  // namespace tindrel::commands
