// The floor for the start-up benchmark: the least a WebKitGTK program must do to show the start
// page. One 800 x 600 window titled like the app, loading "/" from a custom scheme of the same
// shape, answered with the same interface files read from the interface build directory.
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char* root_directory;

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

int main(int argc, char** argv) {
  if (argc != 2) {
    g_printerr("usage: %s INTERFACE_BUILD_DIRECTORY\n", argv[0]);
    return 2;
  }
  root_directory = argv[1];
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "tindrel-desktop", serve, NULL, NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Tindrel Test");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tindrel-desktop://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
