#pragma once

// The words this build puts into update URLs and platform keys, fixed by the
// target it is compiled for.

#include <string>
#include <vector>

namespace tindrel::update {

struct PlatformWords {
  std::string target;       // "darwin", "linux"
  std::string arch;         // "aarch64", "x86_64"
  std::string bundle_type;  // the packaging kind; "app" for the .app layout
  std::string installer;
};

PlatformWords this_platform();

// Most specific first: target-arch-installer, then target-arch.
std::vector<std::string> platform_keys(const PlatformWords& words);

}  // namespace tindrel::update
