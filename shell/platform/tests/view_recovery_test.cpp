#include "shell/platform/view_recovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace tindrel::platform {
namespace {

using std::chrono::seconds;

struct Case {
  const char* name;
  std::vector<int> ends_at;  // seconds since the first start
  AfterViewEnded last;
};

TEST(ViewEnds, the_view_is_reloaded_until_it_ends_three_times_within_thirty_seconds) {
  const std::vector<Case> cases{
      {"once", {0}, AfterViewEnded::reload},
      {"twice at once", {0, 0}, AfterViewEnded::reload},
      {"three times at once", {0, 0, 0}, AfterViewEnded::show_stopped_page},
      {"three times within 29 s", {0, 10, 29}, AfterViewEnded::show_stopped_page},
      {"the first end 30 s ago no longer counts", {0, 10, 30}, AfterViewEnded::reload},
      {"a fourth end soon after still stops", {0, 1, 2, 3}, AfterViewEnded::show_stopped_page},
      {"now and then, for hours", {0, 40, 80, 120, 160}, AfterViewEnded::reload},
      {"after a quiet spell, two more", {0, 1, 2, 100, 101}, AfterViewEnded::reload},
  };
  for (const Case& c : cases) {
    ViewEnds ends;
    const ViewEnds::Clock::time_point start{};
    AfterViewEnded last = AfterViewEnded::reload;
    for (int at : c.ends_at) last = ends.ended_at(start + seconds(at));
    EXPECT_EQ(last, c.last) << c.name;
  }
}

TEST(ViewEnds, the_stopped_page_runs_no_script_and_its_form_opens_the_start_page) {
  const std::string page = std::string(stopped_view_page_start) + "tindrel-desktop://localhost/" +
                           std::string(stopped_view_page_end);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_NE(page.find(R"(action="tindrel-desktop://localhost/")"), std::string::npos);
  EXPECT_NE(page.find("The view stopped unexpectedly."), std::string::npos);
}

}  // namespace
}  // namespace tindrel::platform
