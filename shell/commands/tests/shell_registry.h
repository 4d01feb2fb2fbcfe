#pragma once

// The shell's registry as it is assembled at start, with an opener that opens
// nothing, on the given desktop (an absent one by default).

#include "shell/commands/facilities/facilities.h"
#include "shell/config/configuration.h"

namespace tindrel::commands::testing {

inline FacilityRegistry shell_registry(platform::Desktop& desktop = absent_desktop(),
                                       bool developer_extras = false) {
  Result<FacilityRegistry> registry = shell_facilities({
      .app = {"Tindrel Test", "0.1.0", "invalid.tindrel-test.desktop", "app", "0.1.0"},
      .open_url = [](const std::string&) -> Result<void> { return Done{}; },
      .updater_section = compiled_configuration().updater_section,
      .desktop = desktop,
      .resource_directory = [] { return Result<std::filesystem::path>("/opt/app/Resources"); },
      .product_name = "Tindrel Test",
      .developer_extras = developer_extras,
  });
  return std::move(registry).value();
}

}  // namespace tindrel::commands::testing
