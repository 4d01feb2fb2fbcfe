// The floor for the start-up benchmarks: the least a WebKitGTK program must do to show the app's
// picture. One 800 x 600 application window titled like the app, with the app's menu bar, loading
// "/" from a custom scheme of the same shape, answered with the same interface files read from the
// interface build directory. A stand-in bridge hands the page the connection it is given, so the
// page reaches the same engine and draws the same layout; nothing else of the shell is there.
// Usage: bare_window INTERFACE_BUILD_DIRECTORY CONNECTION_JSON default|never
//   default  WebKitGTK's own rendering settings
//   never    no accelerated compositing and no GL display in this process, as the app draws on
//            Linux
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* root_directory;
static const char* connection_json;
static gboolean compositing_off;

static const char* content_type_for(const char* path) {
  static const struct {
    const char* suffix;
    const char* type;
  } types[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".woff2", "font/woff2"},   {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".ico", "image/x-icon"},   {".txt", "text/plain"},
  };
  size_t length = strlen(path);
  for (size_t i = 0; i < G_N_ELEMENTS(types); i++) {
    size_t suffix_length = strlen(types[i].suffix);
    if (length >= suffix_length && strcmp(path + length - suffix_length, types[i].suffix) == 0) {
      return types[i].type;
    }
  }
  return "application/octet-stream";
}

// Same resolution as the app: "/" is the start page, "/x" may be "x.html" or "x/index.html", and
// anything else falls back to the start page.
static gchar* resolve(const char* request_path) {
  gchar* relative = g_strdup(request_path[0] == '/' ? request_path + 1 : request_path);
  size_t length = strlen(relative);
  if (length && relative[length - 1] == '/') relative[length - 1] = '\0';
  const char* suffixes[] = {"", ".html", "/index.html"};
  for (size_t i = 0; *relative && i < G_N_ELEMENTS(suffixes); i++) {
    gchar* candidate = g_strconcat(root_directory, "/", relative, suffixes[i], NULL);
    if (g_file_test(candidate, G_FILE_TEST_IS_REGULAR)) {
      g_free(relative);
      return candidate;
    }
    g_free(candidate);
  }
  g_free(relative);
  return g_strconcat(root_directory, "/index.html", NULL);
}

static void serve(WebKitURISchemeRequest* request, gpointer unused) {
  gchar* path = resolve(webkit_uri_scheme_request_get_path(request));
  gchar* bytes = NULL;
  gsize size = 0;
  GError* error = NULL;
  if (!g_file_get_contents(path, &bytes, &size, &error)) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_free(path);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes, size, g_free);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type_for(path));
  webkit_uri_scheme_response_set_content_type(response, content_type_for(path));
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_free(path);
}

// The page's bridge global, answering engine_connect with the given connection and nothing else.
static WebKitUserScript* stand_in_bridge(void) {
  gchar* source = g_strdup_printf(
      "(() => {"
      "  const connection = %s;"
      "  const invoke = (name) => name === 'engine_connect'"
      "    ? Promise.resolve(connection) : Promise.reject(`Command ${name} not found`);"
      "  Object.defineProperty(window, '__TINDREL_BRIDGE__', { value: Object.freeze({ invoke }) });"
      "})();",
      connection_json);
  WebKitUserScript* script =
      webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  g_free(source);
  return script;
}

static GMenu* submenu(GMenu* bar, const char* label) {
  GMenu* menu = g_menu_new();
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
  g_object_unref(menu);
  return menu;
}

// The app's menu bar, item for item; the items do nothing here.
static void set_menu_bar(GtkApplication* application) {
  static const char* const menus[][8] = {
      {"Tindrel Test", "About Tindrel Test", "Services", "Hide Tindrel Test", "Hide Others",
       "Quit Tindrel Test", NULL},
      {"File", "Close Window", NULL},
      {"Edit", "Undo", "Redo", "Cut", "Copy", "Paste", "Select All", NULL},
      {"View", "Toggle Full Screen", NULL},
      {"Window", "Minimize", "Maximize", "Close Window", NULL},
      {"Help", NULL},
  };
  GMenu* bar = g_menu_new();
  for (size_t i = 0; i < G_N_ELEMENTS(menus); i++) {
    GMenu* menu = submenu(bar, menus[i][0]);
    for (size_t j = 1; menus[i][j]; j++) g_menu_append(menu, menus[i][j], "app.nothing");
  }
  gtk_application_set_menubar(application, G_MENU_MODEL(bar));
  g_object_unref(bar);
}

static void on_activate(GtkApplication* application, gpointer unused) {
  set_menu_bar(application);
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "tindrel-desktop", serve, NULL, NULL);

  GtkWidget* window = gtk_application_window_new(application);
  gtk_window_set_title(GTK_WINDOW(window), "Tindrel Test");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);

  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  WebKitUserScript* bridge = stand_in_bridge();
  webkit_user_content_manager_add_script(scripts, bridge);
  webkit_user_script_unref(bridge);
  WebKitSettings* settings = webkit_settings_new();
  if (compositing_off) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                              scripts, "settings", settings, NULL));
  g_object_unref(settings);
  g_object_unref(scripts);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tindrel-desktop://localhost/");
  gtk_widget_show_all(window);
}

int main(int argc, char** argv) {
  if (argc != 4 || (strcmp(argv[3], "default") != 0 && strcmp(argv[3], "never") != 0)) {
    g_printerr("usage: %s INTERFACE_BUILD_DIRECTORY CONNECTION_JSON default|never\n", argv[0]);
    return 2;
  }
  root_directory = argv[1];
  connection_json = argv[2];
  compositing_off = strcmp(argv[3], "never") == 0;
  // The app's settings include what it tells WebKit through the environment
  // when it draws without compositing: no GL display in this process.
  if (compositing_off) {
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    g_setenv("WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/null", FALSE);
  }
  GtkApplication* application = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), NULL);
  int status = g_application_run(G_APPLICATION(application), 0, NULL);
  g_object_unref(application);
  return status;
}
