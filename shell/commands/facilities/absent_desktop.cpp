#include "shell/commands/facilities/absent_desktop.h"

namespace tindrel::commands {
namespace {

using platform::MenuEntry;
using platform::PixelPosition;

Failure not_available() { return fail("The desktop is not available."); }

class AbsentDesktop final : public platform::Desktop {
 public:
  Result<std::vector<std::string>> window_labels() override { return not_available(); }
  Result<platform::WindowFacts> window(std::string_view) override { return not_available(); }
  Result<void> toggle_maximize(std::string_view) override { return not_available(); }
  Result<std::vector<platform::WebViewFacts>> web_views() override { return not_available(); }
  Result<std::vector<platform::MonitorFacts>> monitors() override { return not_available(); }
  Result<PixelPosition> cursor_position() override { return not_available(); }
  Result<void> toggle_inspector(std::string_view) override { return not_available(); }
  Result<void> install_menu_bar(const std::vector<MenuEntry>&) override { return not_available(); }
  Result<void> popup_menu(std::string_view, const std::vector<MenuEntry>&,
                          std::optional<PixelPosition>) override {
    return not_available();
  }
  // There is no page to run it in.
  void run_in_page(std::string_view, const std::string&) override {}
  void reveal_in_file_manager(const std::filesystem::path&,
                              std::function<void(Result<void>)> done) override {
    done(not_available());
  }
  Result<std::filesystem::path> directory(platform::DirectoryKind) override {
    return not_available();
  }
  // Nothing happens on it to report.
  void observe(Observers) override {}
};

}  // namespace

platform::Desktop& absent_desktop() {
  static AbsentDesktop desktop;
  return desktop;
}

}  // namespace tindrel::commands
