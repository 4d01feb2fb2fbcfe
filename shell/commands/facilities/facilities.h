#pragma once

// The shell's facilities, each in a file of its own, and the registry of all
// of them in the order they are set up.

#include <functional>
#include <string>
#include <string_view>

#include "shell/base/result.h"
#include "shell/commands/facility.h"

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

struct FacilityDependencies {
  AppFacts app;
  OpenUrl open_url;
  // The configuration's "updater" section.
  std::string_view updater_section;
};

Facility path_facility();
Facility event_facility();
Facility window_facility();
Facility webview_facility();
Facility app_facility(AppFacts facts);
Facility resources_facility();
Facility image_facility();
Facility menu_facility();
Facility opener_facility(OpenUrl open_url);
// Set up from the "updater" section; a section the updater cannot use stops
// the start-up. The page may call none of its commands.
Result<Facility> updater_facility(std::string_view section);

// path, event, window, webview, app, resources, image, menu, then the opener
// and the updater. The tray is not registered.
Result<FacilityRegistry> shell_facilities(FacilityDependencies dependencies);

}  // namespace tindrel::commands
