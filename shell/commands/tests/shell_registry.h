#pragma once

// The shell's registry as it is assembled at start, with an opener that opens
// nothing.

#include "shell/commands/facilities/facilities.h"
#include "shell/config/configuration.h"

namespace tindrel::commands::testing {

inline FacilityRegistry shell_registry() {
  Result<FacilityRegistry> registry = shell_facilities({
      .app = {"Tindrel Test", "0.1.0", "invalid.tindrel-test.desktop", "app", "0.1.0"},
      .open_url = [](const std::string&) -> Result<void> { return Done{}; },
      .updater_section = compiled_configuration().updater_section,
  });
  return std::move(registry).value();
}

}  // namespace tindrel::commands::testing
