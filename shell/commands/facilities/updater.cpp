/*
 * Parses the updater section so that bad settings fail here, then returns a facility with only its
 * name set.
 */
#include "shell/commands/facilities/facilities.h"
#include "shell/update/updater_settings.h"

namespace tindrel::commands {

Result<Facility> updater_facility(std::string_view section) {
  Result<UpdaterSettings> settings = parse_updater_settings(section);
  if (!settings) return settings.error();
  return Facility{.name = "updater"};
}

}  // namespace tindrel::commands
