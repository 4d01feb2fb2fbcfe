#pragma once

#include <string>

namespace tindrel::platform::gtk {

// Opens the URI in the desktop's default application for it, with the
// environment this process was started with. Blocks until the desktop has
// taken it (GIO may first look for a session bus): call from a thread of its
// own. Failures are the desktop's to show.
void launch_default_for_uri(const std::string& uri);

}  // namespace tindrel::platform::gtk
