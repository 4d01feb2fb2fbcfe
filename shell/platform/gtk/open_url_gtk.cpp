#include <gio/gio.h>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/launch_gtk.h"
#include "shell/platform/platform.h"

namespace tindrel::platform {
namespace {

Failure no_default_application(const char* reason) {
  return fail(std::string("Could not open the address with the default application: ") + reason);
}

}  // namespace

Result<void> open_url(const std::string& url) {
  // Launching may wait on the desktop: GIO looks for a session bus first,
  // and without one starts dbus-launch and waits for it, even in its
  // asynchronous launch. The window's thread only finds the handler, which
  // reads the desktop's handler lists, and hands the launch to a thread of
  // its own. Nothing waits for the outcome: once handed over, the launch is
  // the desktop's.
  char* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return no_default_application("the address has no scheme");
  gtk::GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme));
  g_free(scheme);
  if (!handler) {
    return no_default_application("no application is registered for this kind of address");
  }
  if (auto launched = gtk::launch_in_thread(std::move(handler), url); !launched) {
    return no_default_application(launched.error().text.c_str());
  }
  return Done{};
}

}  // namespace tindrel::platform
