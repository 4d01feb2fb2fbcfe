/*
 * Gathers configuration, package information, embedded files, icon and granted commands into one
 * record, returning the package failure before the rest is collected.
 */
#include "shell/application_context.h"

#include "shell/commands/grant_table.h"
#include "shell/config/window_icon.h"

namespace tindrel {

Result<ApplicationContext> construct_application_context() {
  const Configuration& configuration = compiled_configuration();
  Result<PackageInfo> package = package_info_for(configuration);
  if (!package) return package.error();
  // Configuration and files are held by pointer, so both must outlive the record.
  return ApplicationContext{
      .configuration = &configuration,
      .package = std::move(package).value(),
      .files = &embedded_files(),
      .window_icon = default_window_icon_rgba(),
      .granted_commands = commands::granted_commands(),
  };
}

}  // namespace tindrel
