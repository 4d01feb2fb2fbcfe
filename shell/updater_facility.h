#pragma once

#include <string_view>

#include "shell/command_dispatch.h"
#include "shell/base/result.h"

namespace tindrel {

// Set up from the configuration's "updater" section; a section the updater
// cannot use stops the start-up. The page may call none of its commands.
Result<Facility> updater_facility(std::string_view section);

}  // namespace tindrel
