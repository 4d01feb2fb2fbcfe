#include <gio/gio.h>

#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "shell/platform/gtk/desktop_gtk.h"
#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/launch_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int show_items_timeout_ms = 5000;

struct Reveal {
  std::filesystem::path item;
  std::function<void(Result<void>)> done;
};

// Without a file manager on the bus, the item's folder opens in whatever
// handles folders. The launch may wait on the desktop (GIO looks for a
// session bus first), so the window's thread only finds the handler and
// hands the launch to a thread of its own.
void open_folder(std::unique_ptr<Reveal> reveal) {
  GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type("inode/directory", FALSE));
  if (!handler) {
    reveal->done(
        fail("Could not show the item: no file manager answers and no application "
             "opens folders on this desktop."));
    return;
  }
  GFile* folder = g_file_new_for_path(reveal->item.parent_path().c_str());
  char* raw = g_file_get_uri(folder);
  g_object_unref(folder);
  std::string uri = raw;
  g_free(raw);
  if (auto launched = launch_in_thread(std::move(handler), std::move(uri)); !launched) {
    reveal->done(fail("Could not show the item in the file manager: " + launched.error().text));
    return;
  }
  reveal->done(Done{});
}

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  if (!reply) return open_folder(std::move(reveal));
  g_variant_unref(reply);
  reveal->done(Done{});
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reveal> reveal(static_cast<Reveal*>(data));
  GDBusConnection* bus = g_bus_get_finish(result, nullptr);
  if (!bus) return open_folder(std::move(reveal));
  GFile* file = g_file_new_for_path(reveal->item.c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  const char* uris[] = {uri, nullptr};
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                         show_items_timeout_ms, nullptr, on_shown, reveal.release());
  g_free(uri);
  g_object_unref(bus);
}

// Without a session bus GIO would start one of its own (dbus-launch), which
// outlives the app: then the folder is opened at once.
bool has_session_bus() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const std::filesystem::path socket = std::filesystem::path(g_get_user_runtime_dir()) / "bus";
  std::error_code error;
  return std::filesystem::is_socket(socket, error);
}

}  // namespace

void reveal_item(const std::filesystem::path& item, std::function<void(Result<void>)> done) {
  auto reveal = std::make_unique<Reveal>(Reveal{item, std::move(done)});
  if (!has_session_bus()) return open_folder(std::move(reveal));
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, reveal.release());
}

}  // namespace tindrel::platform::gtk
