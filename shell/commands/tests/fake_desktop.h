#pragma once

// A desktop with one window "main" on one monitor, recording what the
// facilities ask of it.

#include <string>
#include <vector>

#include "shell/platform/platform.h"

namespace tindrel::commands::testing {

class FakeDesktop final : public platform::Desktop {
 public:
  // The monitor is an index into screens, 0 being "left"; a test sets -1 for none.
  platform::WindowFacts facts{.label = "main", .title = "Tindrel Test", .monitor = 0};
  std::vector<platform::MonitorFacts> screens{
      {.name = "left", .size = {1280, 1024}, .primary = false},
      {.name = "right", .position = {1280, 0}, .size = {1920, 1080}, .primary = true}};
  std::vector<std::string> scripts;
  // Each install adds a full copy, so earlier bars stay readable and back() is the current one.
  std::vector<std::vector<platform::MenuEntry>> menu_bars;
  std::vector<std::vector<platform::MenuEntry>> popups;
  std::vector<std::string> revealed;
  // Empty until observe is called, so a test may fire events only once the facilities are set up.
  Observers observers;

  Result<std::vector<std::string>> window_labels() override {
    return std::vector<std::string>{"main"};
  }
  Result<platform::WindowFacts> window(std::string_view label) override {
    if (label != "main") return fail("There is no window labelled " + std::string(label) + ".");
    return facts;
  }
  Result<void> toggle_maximize(std::string_view label) override {
    facts.maximized = !facts.maximized;
    return Done{};
  }
  Result<std::vector<platform::WebViewFacts>> web_views() override {
    return std::vector<platform::WebViewFacts>{{"main", "main", {0, 25}, {800, 575}}};
  }
  Result<std::vector<platform::MonitorFacts>> monitors() override { return screens; }
  Result<platform::PixelPosition> cursor_position() override {
    return platform::PixelPosition{3, 4};
  }
  Result<void> toggle_inspector(std::string_view) override { return Done{}; }
  Result<void> install_menu_bar(const std::vector<platform::MenuEntry>& submenus) override {
    menu_bars.push_back(submenus);
    return Done{};
  }
  Result<void> popup_menu(std::string_view, const std::vector<platform::MenuEntry>& entries,
                          std::optional<platform::PixelPosition>) override {
    popups.push_back(entries);
    return Done{};
  }
  void run_in_page(std::string_view label, const std::string& script) override {
    scripts.push_back(std::string(label) + ": " + script);
  }
  void reveal_in_file_manager(const std::filesystem::path& item,
                              std::function<void(Result<void>)> done) override {
    revealed.push_back(item.string());
    done(Done{});
  }
  Result<std::filesystem::path> directory(platform::DirectoryKind kind) override {
    if (kind == platform::DirectoryKind::music)
      return fail("The music directory is not set on this desktop.");
    if (kind == platform::DirectoryKind::home) return std::filesystem::path("/home/someone");
    return std::filesystem::path("/home/someone/.local/share");
  }
  void observe(Observers given) override { observers = std::move(given); }
};

}  // namespace tindrel::commands::testing
