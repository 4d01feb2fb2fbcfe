#include <gtest/gtest.h>

#include <set>

#include "shell/platform/gtk/theme_gtk.h"

namespace tindrel::platform::gtk {
namespace {

// What this machine has: GTK's built-in Adwaita (plain and dark) and
// HighContrast, and a user theme "Nordic" without a dark variant.
bool installed(const std::string& name, const std::string& variant) {
  static const std::set<std::pair<std::string, std::string>> themes{
      {"Adwaita", ""}, {"Adwaita", "dark"}, {"HighContrast", ""}, {"Nordic", ""}};
  return themes.contains({name, variant});
}

TEST(Theme, the_answer_is_the_theme_gtk_draws) {
  struct Case {
    const char* name;
    ThemeSettings settings;
    DrawnTheme drawn;
    Theme theme;
  };
  const Case cases[] = {
      {"nothing set", {}, {"Adwaita", ""}, Theme::light},
      {"prefer-dark", {"", "Adwaita", true}, {"Adwaita", "dark"}, Theme::dark},
      {"GTK_THEME with a dark variant",
       {"Adwaita:dark", "Adwaita", false},
       {"Adwaita", "dark"},
       Theme::dark},
      {"GTK_THEME outweighs prefer-dark",
       {"Adwaita", "Adwaita", true},
       {"Adwaita", ""},
       Theme::light},
      {"GTK_THEME outweighs the theme name",
       {"Adwaita", "Adwaita-dark", false},
       {"Adwaita", ""},
       Theme::light},
      {"a dark theme configured but not installed",
       {"", "Adwaita-dark", false},
       {"Adwaita", ""},
       Theme::light},
      {"GTK_THEME naming a missing theme",
       {"Midnight:dark", "", false},
       {"Adwaita", ""},
       Theme::light},
      {"prefer-dark where the theme has no dark variant",
       {"", "Nordic", true},
       {"Nordic", ""},
       Theme::light},
      {"a dark variant asked of a theme without one",
       {"Nordic:dark", "", false},
       {"Nordic", ""},
       Theme::light},
      {"HighContrast, a light theme",
       {"", "HighContrast", false},
       {"HighContrast", ""},
       Theme::light},
  };
  for (const Case& c : cases) {
    const DrawnTheme drawn = theme_gtk_draws(c.settings, installed);
    EXPECT_EQ(drawn, c.drawn) << c.name << ": " << drawn.name << ":" << drawn.variant;
    EXPECT_EQ(appearance_of(drawn), c.theme) << c.name;
  }
  EXPECT_EQ(appearance_of({"Adwaita-dark", ""}), Theme::dark);
  EXPECT_EQ(appearance_of({"HighContrastInverse", ""}), Theme::dark);
}

}  // namespace
}  // namespace tindrel::platform::gtk
