#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {

// Registered so that its granted commands reach it; it implements none yet.
Facility resources_facility() { return Facility{.name = "resources"}; }

}  // namespace tindrel::commands
