/*
 * Hands a URI to an application on a detached thread, which owns both the handler and the text, so
 * the caller may return at once.
 */
#include "shell/platform/gtk/launch_gtk.h"

#include <system_error>
#include <thread>

#include "shell/system/child_environment.h"

namespace tindrel::platform::gtk {
namespace {

void launch(GAppInfo* handler, const std::string& uri) {
  GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
  // Variables the shell keeps to itself are taken out of the launched application's environment.
  for (const std::string& name : system::names_kept_from_children()) {
    g_app_launch_context_unsetenv(context.get(), name.c_str());
  }
  // A one-element list on the stack is enough, as it is needed only during the call below.
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  GError* error = nullptr;
  if (!g_app_info_launch_uris(handler, &uris, context.get(), &error)) g_clear_error(&error);
}

}  // namespace

Result<void> launch_in_thread(GObjectPtr<GAppInfo> handler, std::string uri) {
  try {
    std::thread([handler = std::move(handler), uri = std::move(uri)] {
      launch(handler.get(), uri);
    }).detach();
  } catch (const std::system_error& error) {
    // The thread constructor throws when no thread can be started; callers get a Result instead.
    return fail(error.what());
  }
  return Done{};
}

}  // namespace tindrel::platform::gtk
