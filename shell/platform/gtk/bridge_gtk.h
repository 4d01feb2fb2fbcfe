#pragma once

// The command bridge of one web view: the page-start script, the page's
// message handler, and replies carried back to the main loop.

#include <webkit2/webkit2.h>

#include <string>

#include "shell/platform/platform.h"

namespace tindrel::platform::gtk {

// What the bridge knows of its view. Owned by the view's content manager;
// the view pointer clears itself when the view goes.
struct ViewBridge {
  const WebContent* content;
  std::string window_label;
  WebKitWebView* view = nullptr;
};

// Adds the page-start script and the message handler to the content manager,
// which owns the returned bridge.
ViewBridge* install_bridge(WebKitUserContentManager* manager, const WebContent& content,
                           const std::string& window_label);

// Messages name the view's current address from now on.
void bind_bridge_to_view(ViewBridge* bridge, WebKitWebView* view);

}  // namespace tindrel::platform::gtk
