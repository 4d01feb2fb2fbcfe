/*
 * Gives the application its standard menu bar and the actions behind it. install_standard_menu
 * registers the actions on the application, then builds a menu whose items name them with an
 * "app." prefix; choosing an item or pressing its key runs the matching handler. Handlers get the
 * application as user data and look up the active window at that moment, so they hold no window of
 * their own. The About text and a window's web view are kept as object data.
 */
#include "shell/platform/gtk/menu_gtk.h"

#include <webkit2/webkit2.h>

#include <string>

#include "shell/platform/gtk/gobject_ptr.h"

namespace tindrel::platform::gtk {
namespace {

// Null while the application has no window. Callers test for it or, in on_about, pass it on as an
// absent parent.
GtkWindow* active_window(gpointer application) {
  return gtk_application_get_active_window(GTK_APPLICATION(application));
}

// Runs a WebKit editing command in the active window's view. The view is looked up under
// window_web_view_key, so a window that stored none is left alone.
void edit(gpointer application, const char* command) {
  GtkWindow* window = active_window(application);
  if (!window) return;
  auto* view =
      static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), window_web_view_key));
  if (view) webkit_web_view_execute_editing_command(view, command);
}

struct AboutText {
  std::string product_name;
  std::string version;
};

void on_about(GSimpleAction*, GVariant*, gpointer application) {
  // Used without a null check: install_standard_menu stores the text before it adds this action,
  // and the application owns it from then on.
  auto* text = static_cast<AboutText*>(g_object_get_data(G_OBJECT(application), "tindrel-about"));
  gtk_show_about_dialog(active_window(application), "program-name", text->product_name.c_str(),
                        "version", text->version.c_str(), nullptr);
}

void on_hide(GSimpleAction*, GVariant*, gpointer application) {
  if (GtkWindow* window = active_window(application)) gtk_window_iconify(window);
}

void on_quit(GSimpleAction*, GVariant*, gpointer application) {
  // Makes the application's run call return without sending the windows a close request.
  g_application_quit(G_APPLICATION(application));
}

void on_close_window(GSimpleAction*, GVariant*, gpointer application) {
  // Acts like the title bar's close button, so a delete-event handler can still keep the window
  // open.
  if (GtkWindow* window = active_window(application)) gtk_window_close(window);
}

void on_toggle_full_screen(GSimpleAction*, GVariant*, gpointer application) {
  GtkWindow* window = active_window(application);
  if (!window) return;
  // The GdkWindow exists only once the widget is realized. Before that there is no state to read,
  // so the window counts as not full screen and the request is to enter it.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN)) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

void on_minimize(GSimpleAction*, GVariant*, gpointer application) {
  if (GtkWindow* window = active_window(application)) gtk_window_iconify(window);
}

void on_maximize(GSimpleAction*, GVariant*, gpointer application) {
  GtkWindow* window = active_window(application);
  if (!window) return;
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

void on_undo(GSimpleAction*, GVariant*, gpointer app) { edit(app, WEBKIT_EDITING_COMMAND_UNDO); }
void on_redo(GSimpleAction*, GVariant*, gpointer app) { edit(app, WEBKIT_EDITING_COMMAND_REDO); }
void on_cut(GSimpleAction*, GVariant*, gpointer app) { edit(app, WEBKIT_EDITING_COMMAND_CUT); }
void on_copy(GSimpleAction*, GVariant*, gpointer app) { edit(app, WEBKIT_EDITING_COMMAND_COPY); }
void on_paste(GSimpleAction*, GVariant*, gpointer app) { edit(app, WEBKIT_EDITING_COMMAND_PASTE); }
void on_select_all(GSimpleAction*, GVariant*, gpointer app) {
  edit(app, WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

// A row holds the name, the activate handler, the parameter type, the initial state and the
// change-state handler. The names must match the "app." items below, and standard entries in
// menu_model reach these actions by the same names, so renaming one leaves its items without an
// action.
const GActionEntry menu_actions[] = {
    {"about", on_about, nullptr, nullptr, nullptr, {}},
    {"hide", on_hide, nullptr, nullptr, nullptr, {}},
    {"hide-others", nullptr, nullptr, nullptr, nullptr, {}},
    {"quit", on_quit, nullptr, nullptr, nullptr, {}},
    {"close-window", on_close_window, nullptr, nullptr, nullptr, {}},
    {"undo", on_undo, nullptr, nullptr, nullptr, {}},
    {"redo", on_redo, nullptr, nullptr, nullptr, {}},
    {"cut", on_cut, nullptr, nullptr, nullptr, {}},
    {"copy", on_copy, nullptr, nullptr, nullptr, {}},
    {"paste", on_paste, nullptr, nullptr, nullptr, {}},
    {"select-all", on_select_all, nullptr, nullptr, nullptr, {}},
    {"toggle-full-screen", on_toggle_full_screen, nullptr, nullptr, nullptr, {}},
    {"minimize", on_minimize, nullptr, nullptr, nullptr, {}},
    {"maximize", on_maximize, nullptr, nullptr, nullptr, {}},
};

// The result is borrowed: after the unref, only the link inside `bar` holds the new menu, so use
// it only while `bar` lives. Filling it after it was appended works, because the link refers to
// the same menu object.
GMenu* submenu(GMenu* bar, const char* label) {
  GMenu* menu = g_menu_new();
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu));
  g_object_unref(menu);
  return menu;
}

void item(GMenu* menu, const char* label, const char* action) {
  g_menu_append(menu, label, action);
}

}  // namespace

void install_standard_menu(GtkApplication* application, const MenuOptions& options) {
  // The callback frees this copy when the application goes or when another call replaces it.
  g_object_set_data_full(G_OBJECT(application), "tindrel-about",
                         new AboutText{options.product_name, options.version},
                         [](gpointer data) { delete static_cast<AboutText*>(data); });
  g_action_map_add_action_entries(G_ACTION_MAP(application), menu_actions,
                                  G_N_ELEMENTS(menu_actions), application);
  // Nothing on this desktop hides the other applications.
  g_simple_action_set_enabled(
      G_SIMPLE_ACTION(g_action_map_lookup_action(G_ACTION_MAP(application), "hide-others")), FALSE);

  GObjectPtr<GMenu> bar(g_menu_new());
  GMenu* app_menu = submenu(bar.get(), options.product_name.c_str());
  item(app_menu, ("About " + options.product_name).c_str(), "app.about");
  GMenu* services = g_menu_new();
  g_menu_append_submenu(app_menu, "Services", G_MENU_MODEL(services));
  g_object_unref(services);
  item(app_menu, ("Hide " + options.product_name).c_str(), "app.hide");
  item(app_menu, "Hide Others", "app.hide-others");
  item(app_menu, ("Quit " + options.product_name).c_str(), "app.quit");

  item(submenu(bar.get(), "File"), "Close Window", "app.close-window");

  GMenu* edit_menu = submenu(bar.get(), "Edit");
  item(edit_menu, "Undo", "app.undo");
  item(edit_menu, "Redo", "app.redo");
  item(edit_menu, "Cut", "app.cut");
  item(edit_menu, "Copy", "app.copy");
  item(edit_menu, "Paste", "app.paste");
  item(edit_menu, "Select All", "app.select-all");

  item(submenu(bar.get(), "View"), "Toggle Full Screen", "app.toggle-full-screen");

  GMenu* window_menu = submenu(bar.get(), "Window");
  item(window_menu, "Minimize", "app.minimize");
  item(window_menu, "Maximize", "app.maximize");
  item(window_menu, "Close Window", "app.close-window");

  submenu(bar.get(), "Help");

  // The application takes its own reference, so `bar` can drop its one on return.
  gtk_application_set_menubar(application, G_MENU_MODEL(bar.get()));
  // Edit keys stay with the web view, which handles them itself and lets the
  // page see them first.
  const char* quit_keys[] = {"<Primary>q", nullptr};
  // Key lists must end in nullptr. The File and Window menus both name this action, so one binding
  // serves both items.
  const char* close_keys[] = {"<Primary>w", nullptr};
  const char* full_screen_keys[] = {"F11", nullptr};
  gtk_application_set_accels_for_action(application, "app.quit", quit_keys);
  gtk_application_set_accels_for_action(application, "app.close-window", close_keys);
  gtk_application_set_accels_for_action(application, "app.toggle-full-screen", full_screen_keys);
}

}  // namespace tindrel::platform::gtk
