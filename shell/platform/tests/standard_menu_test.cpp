#include "shell/platform/standard_menu.h"

#include <gtest/gtest.h>

#include <set>

namespace tindrel::platform {
namespace {

std::set<std::string> actions_of(const std::vector<StandardSubmenu>& menu) {
  std::set<std::string> actions;
  for (const auto& submenu : menu) {
    for (const auto& item : submenu.items) actions.insert(item.action);
  }
  return actions;
}

TEST(StandardMenu, elsewhere_than_the_mac_it_leaves_out_what_only_the_mac_has) {
  const auto menu = standard_menu("Tindrel Test", MenuDesktop::other);
  const auto actions = actions_of(menu);
  for (const char* mac_only : {"services", "hide", "hide-others", "show-all"}) {
    EXPECT_FALSE(actions.contains(mac_only)) << mac_only;
  }
  for (const char* kept : {"about", "quit", "copy", "zoom-in", "zoom-out", "actual-size",
                           "toggle-full-screen", "minimize", "maximize"}) {
    EXPECT_TRUE(actions.contains(kept)) << kept;
  }
  for (const auto& submenu : menu) {
    EXPECT_FALSE(submenu.items.empty()) << submenu.text;
    EXPECT_FALSE(submenu.items.front().text.empty()) << "separator first in " << submenu.text;
    EXPECT_FALSE(submenu.items.back().text.empty()) << "separator last in " << submenu.text;
    for (std::size_t i = 1; i < submenu.items.size(); ++i) {
      EXPECT_FALSE(submenu.items[i].text.empty() && submenu.items[i - 1].text.empty())
          << "two separators in " << submenu.text;
    }
  }
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].items.front().text, "About Tindrel Test");
  EXPECT_EQ(menu[0].items.back().text, "Quit Tindrel Test");
}

TEST(StandardMenu, the_mac_keeps_its_services_hiding_and_help) {
  const auto menu = standard_menu("Tindrel Test", MenuDesktop::mac);
  const auto actions = actions_of(menu);
  for (const char* action : {"services", "hide", "hide-others", "show-all"}) {
    EXPECT_TRUE(actions.contains(action)) << action;
  }
  EXPECT_EQ(menu.back().text, "Help");
}

}  // namespace
}  // namespace tindrel::platform
