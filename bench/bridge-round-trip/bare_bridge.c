// The floor for the bridge round trip: a WebKitGTK window whose page has the same kind of bridge
// global as the app's (the message written as JSON, posted to a script-message handler with a
// reply, the reply's envelope unwrapped), and whose handler answers every message at once with
// a fixed version. Nothing reads the message; no permission check, no dispatch.
// Reads a batch size per line on standard input, runs that many calls in the page and prints
// their times in milliseconds as one JSON list per line.
// Usage: bare_bridge VERSION
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static WebKitWebView* view;
static gchar* reply_json;

static const char bridge_script[] =
    "(() => {"
    "  const channel = window.webkit.messageHandlers.bench;"
    "  const post = channel.postMessage.bind(channel);"
    "  const stringify = JSON.stringify;"
    "  const hasOwn = Object.prototype.hasOwnProperty;"
    "  function invoke(name, args = {}) {"
    "    const message = '{\"name\":' + stringify(name) + ',\"args\":' + stringify(args) + "
    "',\"key\":\"0123456789abcdef0123456789abcdef\"}';"
    "    return post(message).then((reply) => {"
    "      if (reply !== null && typeof reply === 'object' && hasOwn.call(reply, 'ok')) return "
    "reply.ok;"
    "      throw reply !== null && typeof reply === 'object' ? reply.err : reply;"
    "    });"
    "  }"
    "  Object.defineProperty(window, '__TINDREL_BRIDGE__', { value: Object.freeze({ invoke }) });"
    "})();";

static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer unused) {
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), reply_json);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

static void on_batch_done(GObject* source, GAsyncResult* result, gpointer unused) {
  GError* error = NULL;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  if (!value) {
    fprintf(stderr, "batch failed: %s\n", error->message);
    exit(1);
  }
  char* json = jsc_value_to_json(value, 0);
  printf("%s\n", json);
  fflush(stdout);
  g_free(json);
  g_object_unref(value);
}

static gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer unused) {
  gchar* line = NULL;
  if (g_io_channel_read_line(channel, &line, NULL, NULL, NULL) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  const gint64 count = g_ascii_strtoll(line, NULL, 10);
  g_free(line);
  GVariantDict arguments;
  g_variant_dict_init(&arguments, NULL);
  g_variant_dict_insert(&arguments, "count", "i", (gint32)count);
  webkit_web_view_call_async_javascript_function(view, getenv("BENCH_BATCH"), -1,
                                                 g_variant_dict_end(&arguments), NULL, NULL, NULL,
                                                 on_batch_done, NULL);
  return G_SOURCE_CONTINUE;
}

static void on_loaded(WebKitWebView* web_view, WebKitLoadEvent event, gpointer unused) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  printf("ready\n");
  fflush(stdout);
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, G_IO_IN | G_IO_HUP, on_input, NULL);
}

int main(int argc, char** argv) {
  if (argc != 2 || !getenv("BENCH_BATCH")) {
    fprintf(stderr, "usage: BENCH_BATCH=BODY %s VERSION\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);
  reply_json = g_strdup_printf("{\"ok\":\"%s\"}", argv[1]);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, NULL, NULL);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", NULL);
  g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(on_message),
                   NULL);
  view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, NULL));
  // Drawn as the app draws on Linux, without compositing layers.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_set_title(GTK_WINDOW(window), "Bridge floor");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_loaded), NULL);
  webkit_web_view_load_html(view, "<!doctype html><title>Bridge floor</title><p>Floor</p>",
                            "http://127.0.0.1/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
