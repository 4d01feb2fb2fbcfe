#include <gio/gio.h>

#include <memory>

#include "shell/platform/gtk/desktop_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int show_items_timeout_ms = 5000;

struct Reveal {
  std::filesystem::path item;
  std::function<void(Result<void>)> done;
};

// Without a file manager on the bus, the item's folder opens in whatever
// handles folders.
void open_folder(std::unique_ptr<Reveal> reveal) {
  GFile* file = g_file_new_for_path(reveal->item.parent_path().c_str());
  char* uri = g_file_get_uri(file);
  g_object_unref(file);
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (opened) {
    reveal->done(Done{});
    return;
  }
  Failure failure = fail(std::string("Could not show the item in the file manager: ") +
                         (error ? error->message : "unknown error"));
  if (error) g_error_free(error);
  reveal->done(failure);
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

}  // namespace

void reveal_item(const std::filesystem::path& item, std::function<void(Result<void>)> done) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new Reveal{item, std::move(done)});
}

}  // namespace tindrel::platform::gtk
