#pragma once

#include <webkit2/webkit2.h>

#include "shell/platform/zoom_steps.h"

namespace tindrel::platform::gtk {

// Zooms the view with the desktop's text scale, now and whenever it changes.
void follow_text_scale(WebKitWebView* view);

// One of the View menu's zoom items on the view.
void change_zoom(WebKitWebView* view, ZoomChange change);

}  // namespace tindrel::platform::gtk
