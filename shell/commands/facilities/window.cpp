#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/desktop_json.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {
namespace {

using platform::Desktop;
using platform::WindowFacts;

// The window named by `label`, the page's own window "main" when none is given.
Result<std::string> window_label(const Arguments& arguments) {
  Result<std::optional<std::string>> label = arguments.optional_text("label");
  if (!label) return label.error();
  // Only an absent label gets the default; a given one is handed to the desktop as it stands.
  return label->value_or(std::string(main_window_label));
}

// A query answered from the window's facts.
CommandEntry fact(Desktop& desktop, std::string name,
                  std::function<nlohmann::json(const WindowFacts&)> answer) {
  return CommandEntry{std::move(name),
                      [&desktop, answer](const Arguments& arguments) -> Result<nlohmann::json> {
                        Result<std::string> label = window_label(arguments);
                        if (!label) return label.error();
                        Result<WindowFacts> facts = desktop.window(*label);
                        if (!facts) return facts.error();
                        return answer(*facts);
                      }};
}

// A yes-or-no query: one body for all of them, keeping the executable small.
CommandEntry flag(Desktop& desktop, std::string name, bool WindowFacts::*member) {
  return CommandEntry{std::move(name),
                      [&desktop, member](const Arguments& arguments) -> Result<nlohmann::json> {
                        Result<std::string> label = window_label(arguments);
                        if (!label) return label.error();
                        Result<WindowFacts> facts = desktop.window(*label);
                        if (!facts) return facts.error();
                        return nlohmann::json((*facts).*member);
                      }};
}

// A query of the monitors, with the window's facts when it names one.
CommandEntry monitors(Desktop& desktop, std::string name,
                      std::function<Result<nlohmann::json>(
                          const Arguments&, const std::vector<platform::MonitorFacts>&)>
                          answer) {
  return CommandEntry{std::move(name),
                      [&desktop, answer](const Arguments& arguments) -> Result<nlohmann::json> {
                        Result<std::vector<platform::MonitorFacts>> all = desktop.monitors();
                        if (!all) return all.error();
                        return answer(arguments, *all);
                      }};
}

}  // namespace

Facility window_facility(Desktop& desktop) {
  using Monitors = std::vector<platform::MonitorFacts>;
  return table_facility(
      "window",
      {
          CommandEntry{"get_all_windows",
                       [&desktop](const Arguments&) -> Result<nlohmann::json> {
                         Result<std::vector<std::string>> labels = desktop.window_labels();
                         if (!labels) return labels.error();
                         return nlohmann::json(*labels);
                       }},
          fact(desktop, "title", [](const WindowFacts& f) { return f.title; }),
          fact(desktop, "theme",
               [](const WindowFacts& f) {
                 return f.theme == platform::Theme::dark ? "dark" : "light";
               }),
          fact(desktop, "scale_factor", [](const WindowFacts& f) { return f.scale_factor; }),
          fact(desktop, "inner_position",
               [](const WindowFacts& f) { return position_json(f.inner_position); }),
          fact(desktop, "outer_position",
               [](const WindowFacts& f) { return position_json(f.outer_position); }),
          fact(desktop, "inner_size", [](const WindowFacts& f) { return size_json(f.inner_size); }),
          fact(desktop, "outer_size", [](const WindowFacts& f) { return size_json(f.outer_size); }),
          flag(desktop, "is_fullscreen", &WindowFacts::fullscreen),
          flag(desktop, "is_minimized", &WindowFacts::minimized),
          flag(desktop, "is_maximized", &WindowFacts::maximized),
          flag(desktop, "is_focused", &WindowFacts::focused),
          flag(desktop, "is_decorated", &WindowFacts::decorated),
          flag(desktop, "is_resizable", &WindowFacts::resizable),
          flag(desktop, "is_maximizable", &WindowFacts::maximizable),
          flag(desktop, "is_minimizable", &WindowFacts::minimizable),
          flag(desktop, "is_closable", &WindowFacts::closable),
          flag(desktop, "is_visible", &WindowFacts::visible),
          flag(desktop, "is_enabled", &WindowFacts::enabled),
          flag(desktop, "is_always_on_top", &WindowFacts::always_on_top),
          flag(desktop, "is_content_protected", &WindowFacts::content_protected),
          flag(desktop, "is_visible_on_all_workspaces", &WindowFacts::visible_on_all_workspaces),
          CommandEntry{"current_monitor",
                       [&desktop](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> label = window_label(arguments);
                         if (!label) return label.error();
                         Result<WindowFacts> facts = desktop.window(*label);
                         if (!facts) return facts.error();
                         Result<Monitors> all = desktop.monitors();
                         if (!all) return all.error();
                         if (facts->monitor < 0 ||
                             facts->monitor >= static_cast<int>(all->size())) {
                           return nlohmann::json(nullptr);
                         }
                         return monitor_json((*all)[facts->monitor]);
                       }},
          monitors(desktop, "primary_monitor",
                   [](const Arguments&, const Monitors& all) -> Result<nlohmann::json> {
                     for (const auto& monitor : all) {
                       if (monitor.primary) return monitor_json(monitor);
                     }
                     // A desktop that names no primary monitor has its first.
                     if (!all.empty()) return monitor_json(all.front());
                     return nlohmann::json(nullptr);
                   }),
          monitors(desktop, "monitor_from_point",
                   [](const Arguments& arguments, const Monitors& all) -> Result<nlohmann::json> {
                     constexpr std::int64_t limit = 1 << 24;
                     Result<std::int64_t> x = arguments.integer("x", -limit, limit);
                     if (!x) return x.error();
                     Result<std::int64_t> y = arguments.integer("y", -limit, limit);
                     if (!y) return y.error();
                     return monitor_at(all, {static_cast<int>(*x), static_cast<int>(*y)});
                   }),
          monitors(desktop, "available_monitors",
                   [](const Arguments&, const Monitors& all) -> Result<nlohmann::json> {
                     nlohmann::json list = nlohmann::json::array();
                     for (const auto& monitor : all) list.push_back(monitor_json(monitor));
                     return list;
                   }),
          CommandEntry{"cursor_position",
                       [&desktop](const Arguments&) -> Result<nlohmann::json> {
                         Result<platform::PixelPosition> position = desktop.cursor_position();
                         if (!position) return position.error();
                         return position_json(*position);
                       }},
          CommandEntry{"toggle_maximize",
                       [&desktop](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<std::string> label = window_label(arguments);
                         if (!label) return label.error();
                         if (auto toggled = desktop.toggle_maximize(*label); !toggled)
                           return toggled.error();
                         return nlohmann::json(nullptr);
                       }},
      });
}

}  // namespace tindrel::commands
