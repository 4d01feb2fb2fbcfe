#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>

#include <map>
#include <optional>
#include <string>

#include "shell/platform/gtk/desktop_gtk.h"
#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/main_thread_gtk.h"
#include "shell/platform/gtk/menu_gtk.h"
#include "shell/platform/gtk/pixbuf_gtk.h"
#include "shell/platform/gtk/web_view_gtk.h"
#include "shell/platform/platform.h"

namespace tindrel::platform {
namespace gtk {
namespace {

constexpr int release_timeout_ms = 2000;
constexpr gint64 successor_wait_us = 3 * G_USEC_PER_SEC;
constexpr gulong successor_poll_us = 10'000;

// The process that owns the application's name on the bus, if any.
std::optional<guint32> name_owner_process(GDBusConnection* bus, const char* id) {
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, release_timeout_ms, nullptr, nullptr);
  if (!reply) return std::nullopt;
  guint32 process = 0;
  g_variant_get(reply, "(u)", &process);
  g_variant_unref(reply);
  return process;
}

// A successor started by the running instance (the restart after an update)
// would hand its start to that instance, which is ending: while the name
// belongs to the process that started this one, wait a little for it to go.
void wait_while_parent_holds_name(const char* id) {
  if (!id) return;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return;
  const gint64 deadline = g_get_monotonic_time() + successor_wait_us;
  while (name_owner_process(bus, id) == static_cast<guint32>(getppid()) &&
         g_get_monotonic_time() < deadline) {
    g_usleep(successor_poll_us);
  }
  g_object_unref(bus);
}

GdkPixbuf* icon_pixbuf(const WindowOptions& options) {
  const auto size = static_cast<std::size_t>(options.icon_size);
  if (size == 0 || options.icon_rgba.size() != size * size * 4) return nullptr;
  return pixbuf_from_rgba(options.icon_rgba, options.icon_size, options.icon_size);
}

// A top-level window around the view. The window's look follows the desktop
// theme, and with it the system's light or dark appearance.
GtkWindow* window_around(GtkApplication* application, WebKitWebView* view,
                         const WindowOptions& options) {
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(application));
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, options.width, options.height);
  gtk_window_set_resizable(window, options.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, options.decorations ? TRUE : FALSE);
  gtk_window_set_deletable(window, options.closable ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window, options.focus ? TRUE : FALSE);
  if (GdkPixbuf* icon = icon_pixbuf(options)) {
    gtk_window_set_icon(window, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_object_set_data(G_OBJECT(window), window_web_view_key, view);
  register_window(window, view, options);
  if (options.maximized) gtk_window_maximize(window);
  if (options.fullscreen) gtk_window_fullscreen(window);
  return window;
}

void show(GtkWindow* window, const WindowOptions& options) {
  if (!options.visible) return;
  gtk_widget_show_all(GTK_WIDGET(window));
  if (options.focus) gtk_window_present(window);
}

Failure no_display() {
  const char* x11 = g_getenv("DISPLAY");
  const char* wayland = g_getenv("WAYLAND_DISPLAY");
  const bool named = (x11 && *x11) || (wayland && *wayland);
  if (!named) {
    return fail("no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  std::string tried;
  if (x11 && *x11) tried += std::string("DISPLAY=") + x11;
  if (wayland && *wayland) {
    tried += std::string(tried.empty() ? "" : ", ") + "WAYLAND_DISPLAY=" + wayland;
  }
  return fail("no display to show the window on: could not open " + tried);
}

class ShellGtk final : public Shell {
 public:
  explicit ShellGtk(const ShellOptions& options)
      : automation_(options.automation),
        application_(gtk_application_new(g_application_id_is_valid(options.application_id.c_str())
                                             ? options.application_id.c_str()
                                             : nullptr,
                                         options.automation == Automation::on
                                             ? G_APPLICATION_NON_UNIQUE
                                             : G_APPLICATION_DEFAULT_FLAGS)) {
    g_signal_connect(application_.get(), "startup", G_CALLBACK(on_startup), this);
    g_signal_connect(application_.get(), "activate", G_CALLBACK(on_activate), this);
  }

  // GTK takes a menu bar only once the application is registered, at start-up
  // of the loop; until then the menu waits here.
  void install_standard_menu(const MenuOptions& options) override { menu_ = options; }

  void set_web_content(WebContent content) override { content_ = std::move(content); }

  void allow_automation(const WindowOptions& options) override {
    if (automation_ == Automation::on) automation_window_ = options;
  }

  // Left to the application's start-up, GTK would find no display, print a
  // warning with an empty display name and end the process with status 1.
  Result<void> connect_display() override {
    if (!gtk_init_check(nullptr, nullptr)) return no_display();
    return Done{};
  }

  InstanceRole claim_instance() override {
    GApplication* application = G_APPLICATION(application_.get());
    if (automation_ == Automation::off)
      wait_while_parent_holds_name(g_application_get_application_id(application));
    // A failure here is a bus that went wrong: the start goes on on its own,
    // as without a bus.
    if (!g_application_register(application, nullptr, nullptr)) return InstanceRole::first;
    if (!g_application_get_is_remote(application)) return InstanceRole::first;
    g_application_activate(application);
    if (GDBusConnection* bus = g_application_get_dbus_connection(application))
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    return InstanceRole::another;
  }

  void release_instance() override {
    GApplication* application = G_APPLICATION(application_.get());
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    const char* id = g_application_get_application_id(application);
    if (!bus || !id || g_application_get_is_remote(application)) return;
    // Answered once the bus has let the name go: a successor started after
    // this registers as the first.
    GVariant* released = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", id), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, release_timeout_ms,
        nullptr, nullptr);
    if (released) g_variant_unref(released);
  }

  Result<void> prepare_window(const WindowOptions& options) override {
    WebKitWebContext* context = web_context();
    if (!context) return fail("The web view's content is not set up.");
    if (prepared_.contains(options.label)) return Done{};
    WebKitWebView* view =
        create_web_view(context, options.label, options.start_address, AutomationControl::none);
    prepared_.emplace(options.label,
                      GObjectPtr<WebKitWebView>(WEBKIT_WEB_VIEW(g_object_ref_sink(view))));
    webkit_web_view_load_uri(view, options.start_address.c_str());
    return Done{};
  }

  Result<void> create_window(const WindowOptions& options) override {
    if (auto prepared = prepare_window(options); !prepared) return prepared;
    auto found = prepared_.find(options.label);
    GObjectPtr<WebKitWebView> view = std::move(found->second);
    prepared_.erase(found);
    GtkWindow* window = window_around(application_.get(), view.get(), options);
    show(window, options);
    return Done{};
  }

  int run(std::function<void()> on_ready) override {
    on_ready_ = std::move(on_ready);
    // GTK reads its own options from argv; the application takes none.
    return g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
  }

  void quit() override { g_application_quit(G_APPLICATION(application_.get())); }

  void post_to_main(std::function<void()> closure) override { invoke_on_main(std::move(closure)); }

 private:
  WebKitWebContext* web_context() {
    if (!context_ && content_)
      context_ = GObjectPtr<WebKitWebContext>(create_web_context(*content_, automation_));
    return context_.get();
  }

  static void on_startup(GApplication*, gpointer data) {
    auto* self = static_cast<ShellGtk*>(data);
    if (self->menu_) gtk::install_standard_menu(self->application_.get(), *self->menu_);
  }

  static void on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<ShellGtk*>(data);
    // Another start of the application asks for the window.
    if (self->activated_) {
      GList* windows = gtk_application_get_windows(self->application_.get());
      if (windows) gtk_window_present(GTK_WINDOW(windows->data));
      return;
    }
    self->activated_ = true;
    if (self->automation_window_) self->serve_automation();
    if (self->on_ready_) self->on_ready_();
  }

  // A WebDriver session asks for its web views; until the first one exists
  // the application has no window and must be held open.
  void serve_automation() {
    WebKitWebContext* context = web_context();
    if (!context) return;
    g_application_hold(G_APPLICATION(application_.get()));
    held_ = true;
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    auto* self = static_cast<ShellGtk*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->menu_ ? self->menu_->product_name.c_str() : "");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), self);
  }

  static WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<ShellGtk*>(data);
    const WindowOptions& options = *self->automation_window_;
    // The view starts blank, where a driver expects a new session: a start page
    // loading underneath the test's own first navigation would start an
    // engine_connect of its own that races the test's.
    WebKitWebView* view = create_web_view(self->context_.get(), options.label,
                                          options.start_address, AutomationControl::controlled);
    GtkWindow* window = window_around(self->application_.get(), view, options);
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    show(window, options);
    // From here on the windows keep the application alive, and closing the
    // last one ends it as in the release build.
    if (self->held_) {
      self->held_ = false;
      g_application_release(G_APPLICATION(self->application_.get()));
    }
    return view;
  }

  Automation automation_;
  GObjectPtr<GtkApplication> application_;
  std::optional<WebContent> content_;
  std::optional<WindowOptions> automation_window_;
  GObjectPtr<WebKitWebContext> context_;
  // Views loading their pages until their windows are made, by window label.
  std::map<std::string, GObjectPtr<WebKitWebView>> prepared_;
  std::function<void()> on_ready_;
  std::optional<MenuOptions> menu_;
  bool activated_ = false;
  bool held_ = false;
};

}  // namespace
}  // namespace gtk

Result<std::unique_ptr<Shell>> create_shell(const ShellOptions& options) {
  return std::unique_ptr<Shell>(std::make_unique<gtk::ShellGtk>(options));
}

}  // namespace tindrel::platform
