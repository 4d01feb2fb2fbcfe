// Prints the Info.plist of this build's bundle: the identifier and version
// compiled into the configuration it links, so the two cannot disagree.

#include <cstdio>
#include <iostream>

#include "shell/bundle/info_plist.h"
#include "shell/config/configuration.h"

int main() {
  const tindrel::Configuration& configuration = tindrel::compiled_configuration();
  tindrel::Result<tindrel::PackageInfo> package = tindrel::package_info_for(configuration);
  if (!package) {
    std::cerr << "tindrel-write-info-plist: " << package.error().text << "\n";
    return 1;
  }
  const tindrel::SemanticVersion& version = package->version;
  tindrel::Result<std::string> xml = tindrel::info_plist_xml({
      .identifier = configuration.identity.identifier,
      .name = configuration.identity.product_name,
      .short_version = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                       std::to_string(version.patch),
      .version = configuration.identity.version,
  });
  if (!xml) {
    std::cerr << "tindrel-write-info-plist: " << xml.error().text << "\n";
    return 1;
  }
  std::cout << *xml;
  return std::cout.good() ? 0 : 1;
}
