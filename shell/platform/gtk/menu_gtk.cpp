#include "shell/platform/gtk/menu_gtk.h"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "shell/platform/gtk/desktop_gtk.h"
#include "shell/platform/gtk/gobject_ptr.h"
#include "shell/platform/gtk/zoom_gtk.h"
#include "shell/platform/standard_menu.h"

namespace tindrel::platform::gtk {
namespace {

// Null while the application has no window. Callers test for it or, in on_about, pass it on as an
// absent parent.
GtkWindow* active_window(gpointer application) {
  return gtk_application_get_active_window(GTK_APPLICATION(application));
}

WebKitWebView* active_view(gpointer application) {
  GtkWindow* window = active_window(application);
  if (!window) return nullptr;
  return static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(window), window_web_view_key));
}

void edit(gpointer application, const char* command) {
  if (WebKitWebView* view = active_view(application))
    webkit_web_view_execute_editing_command(view, command);
}

void zoom(gpointer application, ZoomChange change) {
  if (WebKitWebView* view = active_view(application)) change_zoom(view, change);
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

void on_zoom_in(GSimpleAction*, GVariant*, gpointer app) { zoom(app, ZoomChange::in); }
void on_zoom_out(GSimpleAction*, GVariant*, gpointer app) { zoom(app, ZoomChange::out); }
void on_actual_size(GSimpleAction*, GVariant*, gpointer app) { zoom(app, ZoomChange::reset); }

// The actions of the standard menu's items on this desktop.
const GActionEntry menu_actions[] = {
    {"about", on_about, nullptr, nullptr, nullptr, {}},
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
    {"zoom-in", on_zoom_in, nullptr, nullptr, nullptr, {}},
    {"zoom-out", on_zoom_out, nullptr, nullptr, nullptr, {}},
    {"actual-size", on_actual_size, nullptr, nullptr, nullptr, {}},
};

// Separators are the borders between sections.
GMenu* submenu_model(const StandardSubmenu& submenu) {
  GMenu* menu = g_menu_new();
  GObjectPtr<GMenu> section(g_menu_new());
  auto close_section = [&] {
    if (g_menu_model_get_n_items(G_MENU_MODEL(section.get())) > 0)
      g_menu_append_section(menu, nullptr, G_MENU_MODEL(section.get()));
    section = GObjectPtr<GMenu>(g_menu_new());
  };
  for (const StandardMenuItem& item : submenu.items) {
    if (item.text.empty()) {
      close_section();
      continue;
    }
    GObjectPtr<GMenuItem> entry(g_menu_item_new(item.text.c_str(), ("app." + item.action).c_str()));
    if (!item.keys.empty()) {
      const std::string shown = accelerator_text(item.keys.front());
      if (!shown.empty()) g_menu_item_set_attribute(entry.get(), "accel", "s", shown.c_str());
    }
    g_menu_append_item(section.get(), entry.get());
  }
  close_section();
  return menu;
}

void bind_keys(GtkApplication* application, const StandardMenuItem& item) {
  if (item.keys.empty()) return;
  std::vector<std::string> texts;
  for (const MenuAccelerator& key : item.keys) {
    if (std::string text = accelerator_text(key); !text.empty()) texts.push_back(std::move(text));
  }
  std::vector<const char*> keys;
  for (const std::string& text : texts) keys.push_back(text.c_str());
  keys.push_back(nullptr);
  gtk_application_set_accels_for_action(application, ("app." + item.action).c_str(), keys.data());
}

}  // namespace

void install_standard_menu(GtkApplication* application, const MenuOptions& options) {
  g_object_set_data_full(G_OBJECT(application), "tindrel-about",
                         new AboutText{options.product_name, options.version},
                         [](gpointer data) { delete static_cast<AboutText*>(data); });
  g_action_map_add_action_entries(G_ACTION_MAP(application), menu_actions,
                                  G_N_ELEMENTS(menu_actions), application);

  const std::vector<StandardSubmenu> menu = standard_menu(options.product_name);
  GObjectPtr<GMenu> bar(g_menu_new());
  for (const StandardSubmenu& submenu : menu) {
    GObjectPtr<GMenu> model(submenu_model(submenu));
    g_menu_append_submenu(bar.get(), submenu.text.c_str(), G_MENU_MODEL(model.get()));
  }
  gtk_application_set_menubar(application, G_MENU_MODEL(bar.get()));
  // After the menu bar: GTK binds each item's shown key there, which would
  // replace the other keys of the same item.
  for (const StandardSubmenu& submenu : menu) {
    for (const StandardMenuItem& item : submenu.items) bind_keys(application, item);
  }
}

}  // namespace tindrel::platform::gtk
