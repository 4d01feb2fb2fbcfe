#include "shell/platform/gtk/theme_gtk.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tindrel::platform::gtk {
namespace {

constexpr const char* default_theme = "Adwaita";

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string style_sheet(const std::string& variant) {
  return variant.empty() ? "gtk.css" : "gtk-" + variant + ".css";
}

// Where GTK 3 looks for a theme: its built-in resources, then the user's and
// the system's theme folders, each with folders for the even minor versions.
bool theme_installed(const std::string& name, const std::string& variant) {
  const std::string file = style_sheet(variant);
  const std::string resource = "/org/gtk/libgtk/theme/" + name + "/" + file;
  if (g_resources_get_info(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr, nullptr,
                           nullptr)) {
    return true;
  }
  std::vector<std::filesystem::path> bases{std::filesystem::path(g_get_user_data_dir()) / "themes",
                                           std::filesystem::path(g_get_home_dir()) / ".themes"};
  for (const char* const* dir = g_get_system_data_dirs(); *dir; ++dir)
    bases.push_back(std::filesystem::path(*dir) / "themes");
  std::error_code error;
  for (const auto& base : bases) {
    for (int minor = GTK_MINOR_VERSION - GTK_MINOR_VERSION % 2; minor >= 0; minor -= 2) {
      const auto sheet = base / name / ("gtk-3." + std::to_string(minor)) / file;
      if (std::filesystem::is_regular_file(sheet, error)) return true;
    }
  }
  return false;
}

}  // namespace

DrawnTheme theme_gtk_draws(const ThemeSettings& settings, const ThemeInstalled& installed) {
  DrawnTheme chosen;
  if (!settings.gtk_theme_variable.empty()) {
    // The variable replaces both settings, the prefer-dark flag included.
    const std::string& variable = settings.gtk_theme_variable;
    const auto colon = variable.rfind(':');
    chosen.name = variable.substr(0, colon);
    if (colon != std::string::npos) chosen.variant = variable.substr(colon + 1);
  } else {
    chosen.name = settings.theme_name.empty() ? default_theme : settings.theme_name;
    if (settings.prefer_dark) chosen.variant = "dark";
  }
  if (installed(chosen.name, chosen.variant)) return chosen;
  if (!chosen.variant.empty() && installed(chosen.name, "")) return {chosen.name, ""};
  return {default_theme, ""};
}

Theme appearance_of(const DrawnTheme& theme) {
  const std::string name = lower(theme.name);
  const bool dark_name = name.find("dark") != std::string::npos || name.ends_with("inverse");
  return theme.variant == "dark" || dark_name ? Theme::dark : Theme::light;
}

Theme theme_of(GtkWidget* widget) {
  GtkSettings* settings = gtk_widget_get_settings(widget);
  gboolean prefer_dark = FALSE;
  char* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  ThemeSettings read;
  read.theme_name = theme_name ? theme_name : "";
  read.prefer_dark = prefer_dark != 0;
  g_free(theme_name);
  if (const char* variable = g_getenv("GTK_THEME")) read.gtk_theme_variable = variable;
  return appearance_of(theme_gtk_draws(read, theme_installed));
}

}  // namespace tindrel::platform::gtk
