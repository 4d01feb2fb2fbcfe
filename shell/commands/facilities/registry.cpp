#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {

Result<FacilityRegistry> shell_facilities(FacilityDependencies dependencies) {
  FacilityRegistry registry;
  registry.add(path_facility());
  registry.add(event_facility());
  registry.add(window_facility());
  registry.add(webview_facility());
  registry.add(app_facility(std::move(dependencies.app)));
  registry.add(resources_facility());
  registry.add(image_facility());
  registry.add(menu_facility());
  registry.add(opener_facility(std::move(dependencies.open_url)));
  Result<Facility> updater = updater_facility(dependencies.updater_section);
  if (!updater) return updater.error();
  registry.add(std::move(updater).value());
  return registry;
}

}  // namespace tindrel::commands
