// Stands in for an app that restarts itself as it ends: it owns the app's name on the session
// bus, starts the program given as its successor, and ends a little later, letting the name go
// only then. A successor that hands its start to this process instead of waiting ends with no
// window of its own.
//   ending_parent NAME MILLISECONDS PROGRAM [ARGUMENT...]
#include <gio/gio.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s NAME MILLISECONDS PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, NULL);
  if (!bus) return 1;
  GVariant* owned = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", argv[1], 4 /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, -1, NULL, NULL);
  guint32 answer = 0;
  if (owned) g_variant_get(owned, "(u)", &answer);
  if (answer != 1 /* PRIMARY_OWNER */) return 1;
  pid_t child;
  if (posix_spawn(&child, argv[3], NULL, NULL, argv + 3, environ) != 0) return 1;
  printf("%d\n", (int)child);
  fflush(stdout);
  g_usleep((gulong)atol(argv[2]) * 1000);
  return 0;
}
