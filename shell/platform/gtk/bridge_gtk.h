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
  WebKitUserContentManager* manager;
  WebKitWebView* view = nullptr;
  // Whether pages see the message handler: only while the view shows, or is
  // about to show, a page of our own origin.
  bool channel_open = false;
};

// Adds the page-start script and the message handler to the content manager,
// which owns the returned bridge.
ViewBridge* install_bridge(WebKitUserContentManager* manager, const WebContent& content,
                           const std::string& window_label);

// Messages name the view's current address from now on, and the message
// handler follows the view's page: closed while a page of another origin is
// shown, so that such a page cannot post anything to it.
void bind_bridge_to_view(ViewBridge* bridge, WebKitWebView* view);

}  // namespace tindrel::platform::gtk
