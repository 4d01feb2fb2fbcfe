#include "shell/platform/gtk/view_recovery_gtk.h"

#include "shell/platform/view_recovery.h"

namespace tindrel::platform::gtk {
namespace {

struct Recovery {
  std::string start_address;
  ViewEnds ends;
};

std::string stopped_page(const std::string& start_address) {
  g_autofree char* attribute = g_markup_escape_text(start_address.c_str(), -1);
  return std::string(stopped_view_page_start) + attribute + std::string(stopped_view_page_end);
}

// Why it ended stays unsaid: the page comes back either way, and the
// diagnostics on standard error are the update task's alone.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  auto* recovery = static_cast<Recovery*>(data);
  switch (recovery->ends.ended_at(ViewEnds::Clock::now())) {
    case AfterViewEnded::reload:
      webkit_web_view_load_uri(view, recovery->start_address.c_str());
      return;
    case AfterViewEnded::show_stopped_page:
      // Of no origin: the page is no page of ours and gets no bridge.
      webkit_web_view_load_html(view, stopped_page(recovery->start_address).c_str(), nullptr);
      return;
  }
}

}  // namespace

void recover_when_web_process_ends(WebKitWebView* view, std::string start_address) {
  auto* recovery = new Recovery{std::move(start_address), {}};
  g_signal_connect_data(
      view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), recovery,
      [](gpointer data, GClosure*) { delete static_cast<Recovery*>(data); }, GConnectFlags{});
}

}  // namespace tindrel::platform::gtk
