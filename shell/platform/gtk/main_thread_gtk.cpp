/*
 * Moves work onto the main loop as a source that runs once.
 */
#include "shell/platform/gtk/main_thread_gtk.h"

#include <glib.h>

namespace tindrel::platform::gtk {

void invoke_on_main(std::function<void()> closure) {
  auto* queued = new std::function<void()>(std::move(closure));
  // Default priority keeps the closure from waiting behind redraws, as idle priority would. The
  // destroy callback frees it even if the source is removed before it runs.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace tindrel::platform::gtk
