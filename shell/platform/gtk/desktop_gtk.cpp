#include "shell/platform/gtk/desktop_gtk.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/theme_gtk.h"

namespace tindrel::platform {
namespace gtk {
namespace {

// The two pointers are not owned. They stay usable because the record is dropped when the window
// reports its destruction.
struct WindowRecord {
  std::string label;
  GtkWindow* window;
  WebKitWebView* view;
  bool maximizable;
  bool minimizable;
};

// GTK counts in logical pixels: a width of 800 at scale 2 is reported as 1600.
int scaled(int logical, int scale) { return logical * scale; }

// Each monitor is scaled by its own factor, origin included: one that starts at logical x 1920
// with scale 2 is reported at 3840.
MonitorFacts monitor_facts(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  GdkRectangle work_area;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  const char* model = gdk_monitor_get_model(monitor);
  return MonitorFacts{
      .name = model ? model : "",
      .position = {scaled(geometry.x, scale), scaled(geometry.y, scale)},
      .size = {scaled(geometry.width, scale), scaled(geometry.height, scale)},
      .work_area_position = {scaled(work_area.x, scale), scaled(work_area.y, scale)},
      .work_area_size = {scaled(work_area.width, scale), scaled(work_area.height, scale)},
      .scale_factor = static_cast<double>(scale),
      .primary = gdk_monitor_is_primary(monitor) != FALSE,
  };
}

class DesktopGtk final : public Desktop {
 public:
  // Signal handlers keep the record's address. The unique_ptr holds that address steady while the
  // vector grows or loses other entries.
  void add(std::unique_ptr<WindowRecord> record) {
    WindowRecord* added = record.get();
    records_.push_back(std::move(record));
    g_signal_connect(added->window, "destroy", G_CALLBACK(on_window_destroyed), added);
    g_signal_connect(added->window, "delete-event", G_CALLBACK(on_delete), added);
    g_signal_connect(added->window, "notify::is-active", G_CALLBACK(on_active_changed), added);
    g_signal_connect(added->view, "load-changed", G_CALLBACK(on_load_changed), added);
    // A window that arrives after the menu bar was installed still needs the action group, or its
    // menu items would have no actions to call.
    if (menu_bar_actions_) {
      gtk_widget_insert_action_group(GTK_WIDGET(added->window), "menubar",
                                     G_ACTION_GROUP(menu_bar_actions_.get()));
    }
  }

  // The key goes to the observer unchanged; without an observer the activation is dropped.
  void activated(std::uint64_t key) {
    if (observers_.menu_activated) observers_.menu_activated(key);
  }

  Result<std::vector<std::string>> window_labels() override {
    std::vector<std::string> labels;
    for (const auto& record : records_) labels.push_back(record->label);
    return labels;
  }

  // Collects what GTK knows at this moment. Title, flags and scale come from the widget; position,
  // frame, state and monitor need the native window, which exists only once the widget is
  // realized.
  Result<WindowFacts> window(std::string_view label) override {
    const WindowRecord* record = find(label);
    if (!record) return window_not_found(label);
    GtkWidget* widget = GTK_WIDGET(record->window);
    const int scale = gtk_widget_get_scale_factor(widget);
    WindowFacts facts;
    facts.label = record->label;
    const char* title = gtk_window_get_title(record->window);
    facts.title = title ? title : "";
    facts.theme = theme_of(widget);
    facts.scale_factor = scale;
    facts.decorated = gtk_window_get_decorated(record->window) != FALSE;
    facts.resizable = gtk_window_get_resizable(record->window) != FALSE;
    // A window that cannot be resized is reported as not maximizable, whatever its options said.
    facts.maximizable = record->maximizable && facts.resizable;
    facts.minimizable = record->minimizable;
    facts.closable = gtk_window_get_deletable(record->window) != FALSE;
    facts.visible = gtk_widget_get_visible(widget) != FALSE;
    facts.enabled = gtk_widget_get_sensitive(widget) != FALSE;
    facts.focused = gtk_window_is_active(record->window) != FALSE;
    // Holds for a window without a native one; otherwise the window state further down replaces
    // it.
    facts.always_on_top = false;
    facts.content_protected = false;
    GdkWindow* native = gtk_widget_get_window(widget);
    // Before realization there is no frame to measure, so inner and outer size are the same, and
    // position, state and monitor keep their default values.
    if (!native) {
      int width = 0;
      int height = 0;
      gtk_window_get_size(record->window, &width, &height);
      facts.inner_size = facts.outer_size = {scaled(width, scale), scaled(height, scale)};
      return facts;
    }
    int x = 0;
    int y = 0;
    gdk_window_get_origin(native, &x, &y);
    facts.inner_position = {scaled(x, scale), scaled(y, scale)};
    facts.inner_size = {scaled(gdk_window_get_width(native), scale),
                        scaled(gdk_window_get_height(native), scale)};
    // The frame extents include the title bar and borders the window manager draws, so the outer
    // box can be larger than the inner one.
    GdkRectangle frame;
    gdk_window_get_frame_extents(native, &frame);
    facts.outer_position = {scaled(frame.x, scale), scaled(frame.y, scale)};
    facts.outer_size = {scaled(frame.width, scale), scaled(frame.height, scale)};
    const GdkWindowState state = gdk_window_get_state(native);
    facts.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
    facts.minimized = state & GDK_WINDOW_STATE_ICONIFIED;
    facts.maximized = state & GDK_WINDOW_STATE_MAXIMIZED;
    facts.always_on_top = state & GDK_WINDOW_STATE_ABOVE;
    facts.visible_on_all_workspaces = state & GDK_WINDOW_STATE_STICKY;
    GdkDisplay* display = gdk_window_get_display(native);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, native);
    // The monitor is reported as its index, counted in the same order as in monitors(). With no
    // monitor found the field keeps its default.
    for (int i = 0; monitor && i < gdk_display_get_n_monitors(display); ++i) {
      if (gdk_display_get_monitor(display, i) == monitor) facts.monitor = i;
    }
    return facts;
  }

  Result<void> toggle_maximize(std::string_view label) override {
    const WindowRecord* record = find(label);
    if (!record) return window_not_found(label);
    // Reads the state GTK has now. The window manager carries out the change later, so a query
    // right after this call may still give the old state.
    if (gtk_window_is_maximized(record->window)) {
      gtk_window_unmaximize(record->window);
    } else {
      gtk_window_maximize(record->window);
    }
    return Done{};
  }

  Result<std::vector<WebViewFacts>> web_views() override {
    std::vector<WebViewFacts> views;
    for (const auto& record : records_) {
      GtkWidget* view = GTK_WIDGET(record->view);
      WebViewFacts facts{record->label, record->label, {}, {}};
      const int scale = gtk_widget_get_scale_factor(view);
      if (GdkWindow* native = gtk_widget_get_window(view);
          native && gtk_widget_get_realized(view)) {
        int x = 0;
        int y = 0;
        gdk_window_get_origin(native, &x, &y);
        GtkAllocation allocation;
        gtk_widget_get_allocation(view, &allocation);
        // A view without a window of its own draws into its parent's.
        if (!gtk_widget_get_has_window(view)) {
          x += allocation.x;
          y += allocation.y;
        }
        facts.position = {scaled(x, scale), scaled(y, scale)};
        facts.size = {scaled(allocation.width, scale), scaled(allocation.height, scale)};
      }
      views.push_back(std::move(facts));
    }
    return views;
  }

  Result<std::vector<MonitorFacts>> monitors() override {
    std::vector<MonitorFacts> monitors;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return monitors;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      monitors.push_back(monitor_facts(gdk_display_get_monitor(display, i)));
    }
    return monitors;
  }

  // Display, seat and pointer may each be missing; a null at one step carries through to the
  // single check.
  Result<PixelPosition> cursor_position() override {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return fail("The desktop has no pointer.");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    // The scale is that of the monitor under the pointer, or 1 if none is found: (500, 300) at
    // scale 2 gives (1000, 600).
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return PixelPosition{scaled(x, scale), scaled(y, scale)};
  }

  Result<void> toggle_inspector(std::string_view label) override {
    const WindowRecord* record = find(label);
    if (!record) return window_not_found(label);
    WebKitSettings* settings = webkit_web_view_get_settings(record->view);
    // Without this setting WebKit has no inspector to offer, so the call fails with a message
    // instead of doing nothing.
    if (!webkit_settings_get_enable_developer_extras(settings)) {
      return fail("The developer tools are not part of this build.");
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(record->view);
    // The inspector has a web view of its own only while it is open, which makes this the test for
    // closing or showing.
    if (webkit_web_inspector_get_web_view(inspector)) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    return Done{};
  }

  // Builds the new model and actions first, then swaps accelerators, action groups and menu
  // contents in turn. The first call hands the application its model; later calls refill that same
  // model.
  Result<void> install_menu_bar(const std::vector<MenuEntry>& submenus) override {
    auto* application = GTK_APPLICATION(g_application_get_default());
    if (!application) return fail("The application has no menu bar yet.");
    GObjectPtr<GSimpleActionGroup> actions(g_simple_action_group_new());
    std::vector<MenuAcceleratorBinding> accelerators;
    GObjectPtr<GMenu> bar(menu_model(submenus, actions.get(), "menubar", accelerators));
    // An empty list takes an action's keys away.
    const char* none[] = {nullptr};
    // Old keys go before new ones are set. The other way round, an action found in both menus
    // would lose the key it had just been given.
    for (const std::string& action : menu_bar_accelerators_) {
      gtk_application_set_accels_for_action(application, action.c_str(), none);
    }
    menu_bar_accelerators_.clear();
    for (const MenuAcceleratorBinding& binding : accelerators) {
      const char* keys[] = {binding.accelerator.c_str(), nullptr};
      gtk_application_set_accels_for_action(application, binding.action.c_str(), keys);
      // Remembered so that the next call can clear it, even if the action is no longer in the menu
      // by then.
      menu_bar_accelerators_.push_back(binding.action);
    }
    // Inserting under a name already in use replaces the earlier group, so open windows switch to
    // the new actions.
    for (const auto& record : records_) {
      gtk_widget_insert_action_group(GTK_WIDGET(record->window), "menubar",
                                     G_ACTION_GROUP(actions.get()));
    }
    // Kept for windows that register later; add inserts it there.
    menu_bar_actions_ = std::move(actions);
    // Shown windows keep the menu bar model they were given: change its
    // contents rather than handing the application another one.
    GMenuModel* shown = gtk_application_get_menubar(application);
    if (!shown || !G_IS_MENU(shown)) {
      gtk_application_set_menubar(application, G_MENU_MODEL(bar.get()));
      return Done{};
    }
    g_menu_remove_all(G_MENU(shown));
    // Items are counted in the new model, which stays unchanged while the shown one fills up.
    for (int i = 0; i < g_menu_model_get_n_items(G_MENU_MODEL(bar.get())); ++i) {
      // The new item carries the attributes and submenu links of the original. Appending copies
      // them into the menu, so our reference is released afterwards.
      GMenuItem* item = g_menu_item_new_from_model(G_MENU_MODEL(bar.get()), i);
      g_menu_append_item(G_MENU(shown), item);
      g_object_unref(item);
    }
    return Done{};
  }

  // Shows the entries as a context menu over the window's page, at the given point or else at the
  // pointer. It returns once the menu is requested; the choice comes later through the item's
  // action.
  Result<void> popup_menu(std::string_view label, const std::vector<MenuEntry>& entries,
                          std::optional<PixelPosition> at) override {
    const WindowRecord* record = find(label);
    if (!record) return window_not_found(label);
    GtkWidget* view = GTK_WIDGET(record->view);
    GdkWindow* native = gtk_widget_get_window(view);
    // A menu needs a visible window to be placed against, and native is used below without another
    // check.
    if (!native || !gtk_widget_get_mapped(view)) return fail("The window is not shown.");
    GObjectPtr<GSimpleActionGroup> actions(g_simple_action_group_new());
    std::vector<MenuAcceleratorBinding> accelerators;
    // The prefix "popup" must match the group name inserted on the menu below, or the items find
    // no action and stay disabled. It also keeps them apart from the "menubar" actions.
    GObjectPtr<GMenu> model(menu_model(entries, actions.get(), "popup", accelerators));
    GtkWidget* menu = gtk_menu_new_from_model(G_MENU_MODEL(model.get()));
    // The menu holds its own reference to the group, so the actions outlive the local pointer.
    gtk_widget_insert_action_group(menu, "popup", G_ACTION_GROUP(actions.get()));
    gtk_menu_attach_to_widget(GTK_MENU(menu), view, nullptr);
    // The chosen item's action runs after the menu lets go: destroy it later.
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                       // deactivate is emitted before the chosen action has run. The idle callback
                       // waits for the main loop, and G_SOURCE_REMOVE makes it run once.
                       g_idle_add(
                           [](gpointer widget) -> gboolean {
                             gtk_widget_destroy(GTK_WIDGET(widget));
                             return G_SOURCE_REMOVE;
                           },
                           shell);
                     }),
                     nullptr);
    // Called from a page, not from a click: the menu needs an event to take
    // its pointer grab from, or GTK warns on standard error.
    GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
    // gdk_event_free releases the event's window, so the event needs a reference of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(native));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
    if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
      gdk_event_set_device(trigger, pointer);
    }
    if (at) {
      GtkAllocation allocation;
      gtk_widget_get_allocation(view, &allocation);
      GdkRectangle rect{at->x, at->y, 1, 1};
      // The rectangle is relative to native. If that is the parent's window, the view's offset is
      // added: a point at (10, 20) in a view allocated at (0, 40) becomes (10, 60).
      if (!gtk_widget_get_has_window(view)) {
        rect.x += allocation.x;
        rect.y += allocation.y;
      }
      gtk_menu_popup_at_rect(GTK_MENU(menu), native, &rect, GDK_GRAVITY_NORTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
    } else {
      gtk_menu_popup_at_pointer(GTK_MENU(menu), trigger);
    }
    gdk_event_free(trigger);
    return Done{};
  }

  // Does nothing when the label is unknown. No callback is passed, so neither the script's result
  // nor its errors come back. The length is given explicitly, so the text is not cut at a NUL.
  void run_in_page(std::string_view label, const std::string& script) override {
    for (const auto& record : records_) {
      if (record->label != label) continue;
      webkit_web_view_evaluate_javascript(record->view, script.data(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  }

  void reveal_in_file_manager(const std::filesystem::path& item,
                              std::function<void(Result<void>)> done) override {
    reveal_item(item, std::move(done));
  }

  Result<std::filesystem::path> directory(DirectoryKind kind) override {
    return well_known_directory(kind);
  }

  // Replaces the whole earlier set. A member may be left empty, since each is tested before it is
  // called.
  void observe(Observers observers) override { observers_ = std::move(observers); }

 private:
  static Failure window_not_found(std::string_view label) {
    return fail("There is no window labelled " + std::string(label) + ".");
  }

  // Gives null for an unknown label. The pointer is good until that window is destroyed, so
  // callers use it at once and do not store it.
  WindowRecord* find(std::string_view label) {
    for (const auto& record : records_) {
      if (record->label == label) return record.get();
    }
    return nullptr;
  }

  static void on_window_destroyed(GtkWidget*, gpointer data) {
    auto& self = static_cast<DesktopGtk&>(desktop());
    // The view goes after the window's destroy: nothing of it may reach the record.
    auto* record = static_cast<WindowRecord*>(data);
    // Disconnecting by data removes the handlers that add connected with this record. It reads the
    // view and window from the record, so it has to come before the erase.
    g_signal_handlers_disconnect_by_data(record->view, record);
    g_signal_handlers_disconnect_by_data(record->window, record);
    // Compares addresses, not labels, so just this window's record goes. The record is freed here
    // and data must not be used afterwards.
    std::erase_if(self.records_, [data](const auto& record) { return record.get() == data; });
  }

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto& self = static_cast<DesktopGtk&>(desktop());
    const auto* record = static_cast<WindowRecord*>(data);
    if (self.observers_.window_event)
      self.observers_.window_event(record->label, WindowEvent::close_requested);
    // FALSE lets GTK go on with its default, which destroys the window and so leads to
    // on_window_destroyed. The observer is told but cannot hold the window back here.
    return FALSE;
  }

  // The signal says that the property changed, not to what, so the current value is read from the
  // window.
  static void on_active_changed(GObject*, GParamSpec*, gpointer data) {
    auto& self = static_cast<DesktopGtk&>(desktop());
    const auto* record = static_cast<WindowRecord*>(data);
    if (!self.observers_.window_event) return;
    self.observers_.window_event(record->label, gtk_window_is_active(record->window)
                                                    ? WindowEvent::focused
                                                    : WindowEvent::blurred);
  }

  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A load also reports when it starts, is redirected and finishes. At the commit the new page
    // takes the old one's place, so observers hear of it once per load.
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& self = static_cast<DesktopGtk&>(desktop());
    const auto* record = static_cast<WindowRecord*>(data);
    if (self.observers_.page_replaced) self.observers_.page_replaced(record->label);
  }

  std::vector<std::unique_ptr<WindowRecord>> records_;
  Observers observers_;
  GObjectPtr<GSimpleActionGroup> menu_bar_actions_;
  std::vector<std::string> menu_bar_accelerators_;
};

// Created on first use and not destroyed, so signal handlers that run late during exit still find
// it.
DesktopGtk& the_desktop() {
  static auto* desktop = new DesktopGtk;
  return *desktop;
}

}  // namespace

// Call it once per window, while both widgets are alive, because signals are connected to them at
// once. Later lookups go by the label in the options.
void register_window(GtkWindow* window, WebKitWebView* view, const WindowOptions& options) {
  the_desktop().add(std::make_unique<WindowRecord>(
      WindowRecord{options.label, window, view, options.maximizable, options.minimizable}));
}

void report_menu_activation(std::uint64_t key) { the_desktop().activated(key); }

}  // namespace gtk

// Returns the same object as the_desktop, which is what makes the casts to DesktopGtk in the
// signal handlers valid.
Desktop& desktop() { return gtk::the_desktop(); }

}  // namespace tindrel::platform
