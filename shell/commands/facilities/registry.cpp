#include "shell/commands/facilities/facilities.h"
#include "shell/commands/permission_check.h"

namespace tindrel::commands {

Result<FacilityRegistry> shell_facilities(FacilityDependencies dependencies) {
  auto state = std::make_shared<FacilityState>(dependencies.desktop);
  if (dependencies.run_on_main_thread) {
    state->images = std::make_unique<ImageQueue>(std::move(dependencies.run_on_main_thread));
  }
  FacilityRegistry registry;
  registry.add(path_facility(PathDependencies{dependencies.desktop, dependencies.app.identifier,
                                              dependencies.resource_directory}));
  registry.add(event_facility(state));
  registry.add(window_facility(dependencies.desktop));
  registry.add(webview_facility(dependencies.desktop, dependencies.developer_extras));
  registry.add(app_facility(std::move(dependencies.app), state));
  registry.add(resources_facility(state));
  registry.add(image_facility(state));
  registry.add(menu_facility(state, dependencies.product_name));
  registry.add(opener_facility(std::move(dependencies.open_url), dependencies.desktop));
  Result<Facility> updater = updater_facility(dependencies.updater_section);
  if (!updater) return updater.error();
  registry.add(std::move(updater).value());

  // The state lives as long as the facilities that hold it, which is the run.
  std::weak_ptr<FacilityState> weak = state;
  dependencies.desktop.observe({
      .menu_activated =
          [weak](std::uint64_t key) {
            if (auto held = weak.lock()) menu_item_chosen(*held, key);
          },
      .page_replaced =
          [weak](const std::string& label) {
            if (auto held = weak.lock(); held && label == main_window_label) held->page_replaced();
          },
      .window_event =
          [weak](const std::string& label, platform::WindowEvent event) {
            if (auto held = weak.lock()) window_event_happened(*held, label, event);
          },
  });
  return registry;
}

}  // namespace tindrel::commands
