// A stand-in for the desktop's file manager on the session bus: it owns
// org.freedesktop.FileManager1, appends the URIs of every ShowItems call to the file it is given,
// one a line, and ends a few seconds after the bus has no more calls for it.
// Usage: file_manager RECORD_FILE
#include <gio/gio.h>
#include <stdio.h>

static const char introspection[] =
    "<node><interface name='org.freedesktop.FileManager1'>"
    "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' "
    "direction='in'/></method>"
    "</interface></node>";

static const char* record_file;
static GMainLoop* loop;
static guint idle_timer;

static gboolean quit_when_idle(gpointer unused) {
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

static void on_call(GDBusConnection* bus, const char* sender, const char* path,
                    const char* interface, const char* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer unused) {
  if (g_strcmp0(method, "ShowItems") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  GVariantIter* uris;
  const char* startup;
  const char* uri;
  g_variant_get(parameters, "(as&s)", &uris, &startup);
  FILE* out = fopen(record_file, "a");
  while (g_variant_iter_next(uris, "&s", &uri)) fprintf(out, "%s\n", uri);
  fclose(out);
  g_variant_iter_free(uris);
  g_dbus_method_invocation_return_value(invocation, NULL);
  g_source_remove(idle_timer);
  idle_timer = g_timeout_add_seconds(10, quit_when_idle, NULL);
}

static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};

static void on_bus(GDBusConnection* bus, const char* name, gpointer unused) {
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
  g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0],
                                    &vtable, NULL, NULL, NULL);
  g_dbus_node_info_unref(node);
}

static void on_name_lost(GDBusConnection* bus, const char* name, gpointer unused) {
  g_main_loop_quit(loop);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s RECORD_FILE\n", argv[0]);
    return 2;
  }
  record_file = argv[1];
  loop = g_main_loop_new(NULL, FALSE);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
                 on_bus, NULL, on_name_lost, NULL, NULL);
  idle_timer = g_timeout_add_seconds(10, quit_when_idle, NULL);
  g_main_loop_run(loop);
  return 0;
}
