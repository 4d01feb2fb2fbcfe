/*
 * Turns the configuration's unparsed version and development address into checked values, stopping
 * at the first that fails, and returns the parsed version with fixed package names.
 */
#include "shell/config/configuration.h"

namespace tindrel {

Result<PackageInfo> package_info_for(const Configuration& configuration) {
  Result<SemanticVersion> version = parse_semantic_version(configuration.identity.version);
  if (!version) return fail_with("The configured version is unusable", version.error());
  // The parsed URL is dropped afterwards; only its validity matters here.
  Result<Url> address = parse_url(configuration.build.development_address);
  if (!address) return fail_with("The configured development address is unusable", address.error());
  return PackageInfo{
      .name = configuration.identity.product_name,
      .version = std::move(version).value(),
      .authors = "",
      .description = "Tindrel Test desktop app",
      .package_name = "tindrel-desktop",
  };
}

}  // namespace tindrel
