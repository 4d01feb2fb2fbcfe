#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {

// Registered so that its granted commands reach it; it implements none yet.
Facility window_facility() { return Facility{.name = "window"}; }

}  // namespace tindrel::commands
