#pragma once

// The shell's facilities, each in a file of its own, and the registry of all
// of them in the order they are set up.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/commands/facilities/absent_desktop.h"
#include "shell/commands/facilities/facility_state.h"
#include "shell/commands/facility.h"
#include "shell/platform/platform.h"

namespace tindrel::commands {

// What the app facility's read-only queries answer.
struct AppFacts {
  std::string name;
  std::string version;
  std::string identifier;
  std::string bundle_type;
  std::string shell_version;
};

using OpenUrl = std::function<Result<void>(const std::string& url)>;
using ResourceDirectory = std::function<Result<std::filesystem::path>()>;

struct FacilityDependencies {
  AppFacts app;
  OpenUrl open_url;
  // The configuration's "updater" section.
  std::string_view updater_section;
  // Without a desktop, the absent one: the facilities then say so.
  platform::Desktop& desktop = absent_desktop();
  ResourceDirectory resource_directory = {};
  std::string product_name = {};
  // Whether the web views may show the developer tools.
  bool developer_extras = false;
  // Where long work (decoding images) sends its answers; empty runs that
  // work at once, on the caller.
  std::function<void(std::function<void()>)> run_on_main_thread = {};
};

struct PathDependencies {
  platform::Desktop& desktop;
  // Names the app's own folders below the desktop's.
  std::string identifier;
  ResourceDirectory resource_directory;
};

Facility path_facility(PathDependencies dependencies);
Facility event_facility(std::shared_ptr<FacilityState> state);
Facility window_facility(platform::Desktop& desktop);
Facility webview_facility(platform::Desktop& desktop, bool developer_extras = false);
Facility app_facility(AppFacts facts, std::shared_ptr<FacilityState> state = nullptr);
Facility resources_facility(std::shared_ptr<FacilityState> state);
Facility image_facility(std::shared_ptr<FacilityState> state);
// `product_name` titles the standard menu's first submenu.
Facility menu_facility(std::shared_ptr<FacilityState> state, std::string product_name = "");
Facility opener_facility(OpenUrl open_url, platform::Desktop& desktop = absent_desktop());
// Set up from the "updater" section; a section the updater cannot use stops
// the start-up. The page may call none of its commands.
Result<Facility> updater_facility(std::string_view section);

// What the desktop reports, for the facilities that listen.
void menu_item_chosen(FacilityState& state, std::uint64_t key);
void window_event_happened(FacilityState& state, const std::string& label,
                           platform::WindowEvent event);

// path, event, window, webview, app, resources, image, menu, then the opener
// and the updater. The tray is not registered.
Result<FacilityRegistry> shell_facilities(FacilityDependencies dependencies);

}  // namespace tindrel::commands
