#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace tindrel::platform::gtk {

// Loads the start page again whenever the view's web process ends other than
// by the shell's own request, and the stopped page once it keeps ending.
void recover_when_web_process_ends(WebKitWebView* view, std::string start_address);

}  // namespace tindrel::platform::gtk
