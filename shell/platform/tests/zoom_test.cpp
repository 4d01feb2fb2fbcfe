#include <gtest/gtest.h>

#include "shell/platform/zoom_steps.h"

namespace tindrel::platform {
namespace {

TEST(Zoom, steps_go_up_and_down_and_stop_at_the_bounds) {
  struct Case {
    double from;
    ZoomChange change;
    double to;
  };
  const Case cases[] = {
      {1.0, ZoomChange::in, 1.1}, {1.0, ZoomChange::out, 0.9},  {2.0, ZoomChange::in, 2.5},
      {3.0, ZoomChange::in, 3.0}, {0.5, ZoomChange::out, 0.5},  {2.5, ZoomChange::reset, 1.0},
      {1.3, ZoomChange::in, 1.5}, {1.3, ZoomChange::out, 1.25}, {9.0, ZoomChange::out, 3.0},
      {0.1, ZoomChange::in, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(changed_zoom(c.from, c.change), c.to) << c.from;
  }
}

TEST(Zoom, the_view_follows_the_text_scale_within_the_bounds) {
  EXPECT_DOUBLE_EQ(text_scale_of(96), 1.0);
  EXPECT_DOUBLE_EQ(text_scale_of(144), 1.5);
  EXPECT_DOUBLE_EQ(text_scale_of(-1), 1.0);  // GTK's "not known"
  EXPECT_DOUBLE_EQ(view_zoom(1.0, 1.5), 1.5);
  EXPECT_DOUBLE_EQ(view_zoom(2.0, 1.5), 3.0);
  EXPECT_DOUBLE_EQ(view_zoom(3.0, 2.0), 3.0);
  EXPECT_DOUBLE_EQ(view_zoom(0.5, 0.5), 0.5);
}

}  // namespace
}  // namespace tindrel::platform
