#pragma once

#include <gio/gio.h>

#include <string>

#include "shell/base/result.h"
#include "shell/platform/gtk/gobject_ptr.h"

namespace tindrel::platform::gtk {

// Opens the URI in `handler`, with the environment this process was started
// with, from a thread of its own: the launch may wait on the desktop (GIO
// looks for a session bus first). Nothing waits for the outcome; a failure
// here is only that the thread could not start.
Result<void> launch_in_thread(GObjectPtr<GAppInfo> handler, std::string uri);

}  // namespace tindrel::platform::gtk
