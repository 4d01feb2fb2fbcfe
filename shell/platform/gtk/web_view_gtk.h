#pragma once

// Web views of the shell: one shared web context carrying the custom scheme
// and the persistent data store, and per view the page-start script and the
// command bridge.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/platform/platform.h"

namespace tindrel::platform::gtk {

enum class AutomationControl { none, controlled };

// Creates the web context for the shell's content. The returned context lives
// as long as the process; WebDriver sessions attach to it.
WebKitWebContext* create_web_context(const WebContent& content, Automation automation);

// A floating web view of the context's content with the page-start script
// and the bridge, which reports the given window label for its messages. It
// opens the start address again when its web process ends, and zooms with
// the desktop's text scale.
WebKitWebView* create_web_view(WebKitWebContext* context, const std::string& window_label,
                               const std::string& start_address, AutomationControl control);

}  // namespace tindrel::platform::gtk
