#include "shell/commands/facilities/facilities.h"

namespace tindrel::commands {

// Registered so that its granted commands reach it; it implements none yet.
Facility webview_facility() { return Facility{.name = "webview"}; }

}  // namespace tindrel::commands
