#include <gio/gio.h>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/platform.h"

namespace tindrel::platform {
namespace {

Failure no_default_application(const char* reason) {
  return fail(std::string("Could not open the address with the default application: ") + reason);
}

// Nothing waits for the outcome: once handed over, the launch is the desktop's.
void on_launched(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) g_clear_error(&error);
}

}  // namespace

Result<void> open_url(const std::string& url) {
  // A handler may be slow to start (a D-Bus activated one waits for its
  // service), so the window's thread only finds one and hands the launch
  // over. Finding it reads the desktop's handler lists and never blocks.
  char* scheme = g_uri_parse_scheme(url.c_str());
  if (!scheme) return no_default_application("the address has no scheme");
  gtk::GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme));
  g_free(scheme);
  if (!handler) {
    return no_default_application("no application is registered for this kind of address");
  }
  g_app_info_launch_default_for_uri_async(url.c_str(), nullptr, nullptr, on_launched, nullptr);
  return Done{};
}

}  // namespace tindrel::platform
