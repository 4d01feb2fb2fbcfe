#pragma once

// The application's configuration: one record of literals fixed when the
// executable is compiled, read-only for the life of the process.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/base/result.h"
#include "shell/config/semantic_version.h"
#include "shell/config/url.h"

namespace tindrel {

struct Identity {
  std::string product_name;
  // Unparsed: package_info_for parses it, so a bad value fails the context, not the compiler.
  std::string version;
  std::string identifier;
  // Not set: the executable keeps the name it was built with.
  std::optional<std::string> main_executable_name;
  std::string minimum_system_version;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
};

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

enum class TitleBarStyle { visible, transparent, overlay };
enum class Theme { light, dark };
enum class ScrollBarStyle { standard, fluent_overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };

struct WindowEffects {
  std::vector<std::string> effects;
};

// Members are named by the keys of the window record's serialised form.
struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  std::optional<double> minWidth;
  std::optional<double> minHeight;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
  std::optional<bool> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;
  bool hiddenTitle = false;
  std::optional<LogicalPosition> trafficLightPosition;
  bool transparent = false;
  bool shadow = true;
  bool alwaysOnTop = false;
  bool alwaysOnBottom = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  bool acceptFirstMouse = false;
  std::optional<Theme> theme;
  std::optional<Color> backgroundColor;
  std::optional<WindowEffects> windowEffects;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> windowClassname;
  std::optional<std::string> parent;
  std::optional<std::string> userAgent;
  std::optional<std::string> additionalBrowserArgs;
  std::optional<std::string> proxyUrl;
  std::optional<std::string> dataDirectory;
  std::optional<std::string> dataStoreIdentifier;
  bool incognito = false;
  std::optional<bool> devtools;
  bool dragDropEnabled = true;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<BackgroundThrottling> backgroundThrottling;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::standard;
  bool generalAutofillEnabled = true;
  std::optional<std::string> activityName;
  std::optional<std::string> createdByActivityName;
  std::optional<std::string> requestedBySceneIdentifier;
};

struct AssetProtocol {
  bool enabled = false;
  std::vector<std::string> scope;
};

enum class SecurityPattern { plain };

struct SecurityConfig {
  std::string content_security_policy;
  std::optional<std::string> development_content_security_policy;
  bool freeze_prototype = false;
  // The shell may add sources to every directive when it serves a page.
  bool shell_may_extend_every_directive = true;
  AssetProtocol asset_protocol;
  SecurityPattern pattern = SecurityPattern::plain;
  std::vector<std::string> inline_capabilities;
  std::vector<std::pair<std::string, std::string>> extra_response_headers;
};

struct AppConfig {
  bool expose_bridge_as_global = false;
  bool macos_private_api = false;
  bool tray_icon = false;
};

struct BuildConfig {
  // Unparsed: package_info_for parses it as a URL.
  std::string development_address;
  // Relative to the shell's configuration.
  std::string interface_files;
  std::optional<std::string> runner;
  std::optional<std::vector<std::string>> features;
  std::optional<std::string> before_development_command;
  std::optional<std::string> before_build_command;
  std::optional<std::string> before_bundle_command;
  std::vector<std::string> additional_watch_folders;
  bool remove_unused_commands = false;
};

struct BundleConfig {
  bool active = true;
  std::vector<std::string> icons;
};

struct Configuration {
  Identity identity;
  std::vector<WindowConfig> windows;
  SecurityConfig security;
  AppConfig app;
  BuildConfig build;
  BundleConfig bundle;
  // The "updater" section as JSON text; the updater parses it when it is set up.
  std::string updater_section;
  // PEM roots the updater trusts; empty means the system's store.
  std::string updater_ca_roots;
};

struct PackageInfo {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The record compiled into this executable.
const Configuration& compiled_configuration();

// Checks what the context needs parsed: the version as a semantic version and
// the development address as a URL.
Result<PackageInfo> package_info_for(const Configuration& configuration);

}  // namespace tindrel
