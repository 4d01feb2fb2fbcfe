#pragma once

// The configuration's "updater" section, read when the updater is set up.

#include <string>
#include <string_view>
#include <vector>

#include "shell/base/result.h"
#include "shell/config/url.h"

namespace tindrel {

struct UpdaterSettings {
  // In the configured order; empty when the build turned updates off.
  std::vector<Url> endpoints;
  // Base64 of a minisign public-key file; decoded when an archive is verified.
  std::string pubkey;
  bool dangerousInsecureTransportProtocol = false;
  // Absent in the shipped configuration: certificates and host names are checked.
  bool dangerousAcceptInvalidCerts = false;
  bool dangerousAcceptInvalidHostnames = false;
};

// A closed record: a member other than `endpoints`, `pubkey` and the three
// `dangerous…` flags fails, as does any endpoint that is not https while
// `dangerousInsecureTransportProtocol` is off.
Result<UpdaterSettings> parse_updater_settings(std::string_view section);

}  // namespace tindrel
