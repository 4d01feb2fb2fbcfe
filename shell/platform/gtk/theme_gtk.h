#pragma once

// Which theme GTK draws with, and whether that is a light or a dark one.

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "shell/platform/platform.h"

namespace tindrel::platform::gtk {

struct ThemeSettings {
  std::string gtk_theme_variable;  // GTK_THEME: "Name" or "Name:variant"
  std::string theme_name;          // gtk-theme-name
  bool prefer_dark = false;        // gtk-application-prefer-dark-theme
};

struct DrawnTheme {
  std::string name;
  std::string variant;  // empty for the theme's plain one
  bool operator==(const DrawnTheme&) const = default;
};

// Whether a theme's style sheet (of that variant) is there to load.
using ThemeInstalled = std::function<bool(const std::string& name, const std::string& variant)>;

// GTK 3's own choice: GTK_THEME over the settings, and when the chosen theme
// is missing, its plain variant, then the default theme.
DrawnTheme theme_gtk_draws(const ThemeSettings& settings, const ThemeInstalled& installed);

Theme appearance_of(const DrawnTheme& theme);

// The theme the widget is drawn with now.
Theme theme_of(GtkWidget* widget);

}  // namespace tindrel::platform::gtk
