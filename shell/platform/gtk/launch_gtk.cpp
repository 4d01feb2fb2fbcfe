#include "shell/platform/gtk/launch_gtk.h"

#include <gio/gio.h>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/system/child_environment.h"

namespace tindrel::platform::gtk {

void launch_default_for_uri(const std::string& uri) {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  for (const std::string& name : system::names_kept_from_children()) {
    g_app_launch_context_unsetenv(context.get(), name.c_str());
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &error)) {
    g_clear_error(&error);
  }
}

}  // namespace tindrel::platform::gtk
