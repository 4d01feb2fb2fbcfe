#pragma once

// The desktop the facilities are given where the app runs without one: every
// operation fails with the one text the page is told, so that no facility
// asks whether there is a desktop.

#include "shell/platform/platform.h"

namespace tindrel::commands {

platform::Desktop& absent_desktop();

}  // namespace tindrel::commands
