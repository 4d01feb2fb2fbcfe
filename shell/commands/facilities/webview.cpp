#include "shell/commands/facilities/command_table.h"
#include "shell/commands/facilities/desktop_json.h"
#include "shell/commands/facilities/facilities.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {
namespace {

using platform::Desktop;
using platform::WebViewFacts;

Result<WebViewFacts> web_view(Desktop& desktop, const Arguments& arguments) {
  Result<std::vector<WebViewFacts>> views = desktop.web_views();
  if (!views) return views.error();
  Result<std::optional<std::string>> label = arguments.optional_text("label");
  if (!label) return label.error();
  const std::string wanted = label->value_or(std::string(main_window_label));
  for (WebViewFacts& view : *views) {
    if (view.label == wanted) return std::move(view);
  }
  return fail("There is no web view labelled " + wanted + ".");
}

}  // namespace

Facility webview_facility(Desktop& desktop, bool developer_extras) {
  return table_facility(
      "webview",
      {
          CommandEntry{
              "get_all_webviews",
              [&desktop](const Arguments&) -> Result<nlohmann::json> {
                Result<std::vector<WebViewFacts>> all = desktop.web_views();
                if (!all) return all.error();
                nlohmann::json views = nlohmann::json::array();
                for (const WebViewFacts& view : *all) {
                  views.push_back({{"label", view.label}, {"windowLabel", view.window_label}});
                }
                return views;
              }},
          CommandEntry{"webview_position",
                       [&desktop](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<WebViewFacts> view = web_view(desktop, arguments);
                         if (!view) return view.error();
                         return position_json(view->position);
                       }},
          CommandEntry{"webview_size",
                       [&desktop](const Arguments& arguments) -> Result<nlohmann::json> {
                         Result<WebViewFacts> view = web_view(desktop, arguments);
                         if (!view) return view.error();
                         return size_json(view->size);
                       }},
          CommandEntry{
              "toggle_devtools",
              [&desktop, developer_extras](const Arguments& arguments) -> Result<nlohmann::json> {
                // Shipped builds leave the inspector out, whatever the page asks.
                if (!developer_extras) {
                  return fail("The developer tools are not part of this build.");
                }
                Result<WebViewFacts> view = web_view(desktop, arguments);
                if (!view) return view.error();
                if (auto toggled = desktop.toggle_inspector(view->window_label); !toggled)
                  return toggled.error();
                return nlohmann::json(nullptr);
              }},
      });
}

}  // namespace tindrel::commands
