/*
 * Parses the updater section so that a bad one fails here; the parsed settings are not kept.
 */
#include "shell/updater_facility.h"

#include "shell/update/updater_settings.h"

namespace tindrel {

Result<Facility> updater_facility(std::string_view section) {
  Result<UpdaterSettings> settings = parse_updater_settings(section);
  if (!settings) return settings.error();
  return Facility{"updater", nullptr};
}

}  // namespace tindrel
