#pragma once

// Reading one string of an XML Info.plist, and writing the bundle's Info.plist.

#include <string>
#include <string_view>

#include "shell/base/result.h"

namespace tindrel {

// The <string> value under `key` in the top-level <dict>. Strict: malformed
// XML, a <dict> that is not key-value pairs, a repeated key, or a value of
// another type fails.
Result<std::string> info_plist_string(std::string_view xml, std::string_view key);

struct InfoPlistValues {
  std::string identifier;
  std::string name;
  // Apple's three-number form, major.minor.patch.
  std::string short_version;
  // The full version text of the build.
  std::string version;
};

// The bundle's Info.plist. Fails on characters XML 1.0 cannot carry.
Result<std::string> info_plist_xml(const InfoPlistValues& values);

}  // namespace tindrel
