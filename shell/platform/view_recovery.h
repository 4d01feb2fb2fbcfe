#pragma once

// What the window does when its web view's content process ends under it (a
// crash, the memory limit, the system's out-of-memory killer): load the start
// page again, unless it keeps ending, where reloading would only loop.

#include <chrono>
#include <deque>
#include <string_view>

namespace tindrel::platform {

enum class AfterViewEnded { reload, show_stopped_page };

class ViewEnds {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t ends_to_give_up = 3;
  static constexpr std::chrono::seconds within{30};

  AfterViewEnded ended_at(Clock::time_point now) {
    ends_.push_back(now);
    while (!ends_.empty() && now - ends_.front() >= within) ends_.pop_front();
    return ends_.size() >= ends_to_give_up ? AfterViewEnded::show_stopped_page
                                           : AfterViewEnded::reload;
  }

 private:
  std::deque<Clock::time_point> ends_;
};

// Shown in place of the page once it has stopped too often. It carries no
// script: its button is a form that opens the start page again.
inline constexpr std::string_view stopped_view_page_start = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Stopped</title>
<style>
:root { color-scheme: light dark; font: 15px/1.5 system-ui, sans-serif; }
body { display: grid; place-items: center; min-height: 90vh; margin: 0; }
main { max-width: 28em; padding: 1.5em; text-align: center; }
h1 { font-size: 1.25em; margin: 0 0 0.5em; }
button { font: inherit; padding: 0.4em 1.2em; }
</style></head>
<body><main>
<h1>The view stopped unexpectedly.</h1>
<p>It stopped several times in a row, so it is not started again on its own.</p>
<form method="get" action=")";
inline constexpr std::string_view stopped_view_page_end =
    R"("><button type="submit" autofocus>Try again</button></form>
</main></body></html>
)";

}  // namespace tindrel::platform
