/*
 * Checks how a configured window becomes the options for the platform: its start address is
 * resolved against the origin, and its label, title, size, flags and icon are carried over. The
 * second case reads the configuration compiled into the test, so the values it expects have to
 * change together with that configuration.
 */
#include "shell/window_options.h"

#include <gtest/gtest.h>

namespace tindrel {
namespace {

TEST(StartAddress, index_html_exactly_opens_the_origin_root_and_other_paths_resolve_against_it) {
  struct Case {
    const char* configured;
    const char* expected;
  };
  // Just the exact text "index.html" is shortened to the root; a leading slash or a capital letter
  // makes it an ordinary path, and an empty path gives the root as well.
  const Case cases[] = {
      {"index.html", "tindrel-desktop://localhost/"},
      {"/index.html", "tindrel-desktop://localhost/index.html"},
      {"Index.html", "tindrel-desktop://localhost/Index.html"},
      {"settings/development", "tindrel-desktop://localhost/settings/development"},
      {"", "tindrel-desktop://localhost/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(start_address("tindrel-desktop://localhost", c.configured), c.expected)
        << c.configured;
  }
}

TEST(WindowOptions, carry_the_configured_window_and_its_icon) {
  const Configuration& configuration = compiled_configuration();
  ASSERT_EQ(configuration.windows.size(), 1u);
  // Four bytes for each of 32 by 32 pixels, 4096 in all.
  std::vector<std::uint8_t> icon(32 * 32 * 4, 7);
  platform::WindowOptions options =
      window_options(configuration.windows[0], "tindrel-desktop://localhost", icon, 32);
  EXPECT_EQ(options.label, "main");
  EXPECT_EQ(options.title, "Tindrel Test");
  EXPECT_EQ(options.start_address, "tindrel-desktop://localhost/");
  EXPECT_EQ(options.width, 800);
  EXPECT_EQ(options.height, 600);
  EXPECT_TRUE(options.resizable);
  EXPECT_FALSE(options.fullscreen);
  EXPECT_EQ(options.icon_rgba, icon);
  EXPECT_EQ(options.icon_size, 32);
}

}  // namespace
}  // namespace tindrel
