#include "shell/platform/gtk/zoom_gtk.h"

#include <gtk/gtk.h>

namespace tindrel::platform::gtk {
namespace {

constexpr const char* chosen_zoom_key = "tindrel-chosen-zoom";

struct ChosenZoom {
  double factor = 1.0;
};

ChosenZoom& chosen_zoom(WebKitWebView* view) {
  auto* chosen = static_cast<ChosenZoom*>(g_object_get_data(G_OBJECT(view), chosen_zoom_key));
  if (!chosen) {
    chosen = new ChosenZoom;
    g_object_set_data_full(G_OBJECT(view), chosen_zoom_key, chosen,
                           [](gpointer data) { delete static_cast<ChosenZoom*>(data); });
  }
  return *chosen;
}

// GTK keeps the screen's resolution from gtk-xft-dpi, GDK_DPI_SCALE applied.
double text_scale() {
  GdkScreen* screen = gdk_screen_get_default();
  return text_scale_of(screen ? gdk_screen_get_resolution(screen) : 0);
}

void apply(WebKitWebView* view) {
  webkit_web_view_set_zoom_level(view, view_zoom(chosen_zoom(view).factor, text_scale()));
}

void on_resolution_changed(GdkScreen*, GParamSpec*, gpointer view) { apply(WEBKIT_WEB_VIEW(view)); }

}  // namespace

void follow_text_scale(WebKitWebView* view) {
  apply(view);
  if (GdkScreen* screen = gdk_screen_get_default()) {
    // Tied to the view: the handler goes when the view does.
    g_signal_connect_object(screen, "notify::resolution", G_CALLBACK(on_resolution_changed), view,
                            GConnectFlags{});
  }
}

void change_zoom(WebKitWebView* view, ZoomChange change) {
  ChosenZoom& chosen = chosen_zoom(view);
  chosen.factor = changed_zoom(chosen.factor, change);
  apply(view);
}

}  // namespace tindrel::platform::gtk
