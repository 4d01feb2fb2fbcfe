#include "shell/config/configuration.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tindrel {
namespace {

// Adjacent literals join into one string, so the space that ends the first line is part of the
// policy.
const char kPolicy[] =
    "default-src 'self'; connect-src 'self' ipc: http://ipc.localhost http://127.0.0.1:*; "
    "img-src 'self' asset: http://asset.localhost; style-src 'self' 'unsafe-inline'";

TEST(CompiledConfiguration, security_policy_is_the_exact_text) {
  const SecurityConfig& security = compiled_configuration().security;
  EXPECT_EQ(security.content_security_policy, kPolicy);
  // An independent check on the length: an edit made to both the configuration and kPolicy still
  // fails here if it adds or drops a character.
  EXPECT_EQ(security.content_security_policy.size(), 163u);
  EXPECT_FALSE(security.development_content_security_policy);
  EXPECT_FALSE(security.freeze_prototype);
  EXPECT_TRUE(security.shell_may_extend_every_directive);
  EXPECT_FALSE(security.asset_protocol.enabled);
  EXPECT_TRUE(security.asset_protocol.scope.empty());
  EXPECT_TRUE(security.extra_response_headers.empty());
}

TEST(CompiledConfiguration, exactly_one_window_labelled_main) {
  const std::vector<WindowConfig>& windows = compiled_configuration().windows;
  // Must be an ASSERT, because windows[0] would be out of bounds on an empty list.
  ASSERT_EQ(windows.size(), 1u);
  const WindowConfig& w = windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_TRUE(w.create);
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Tindrel Test");
  EXPECT_EQ(w.width, 800);
  EXPECT_EQ(w.height, 600);
  EXPECT_FALSE(w.x || w.y || w.minWidth || w.minHeight || w.maxWidth || w.maxHeight);
  // An optional in a condition tells whether it is set, not what it holds. A devtools set to false
  // would fail here just as one set to true would.
  EXPECT_FALSE(w.preventOverflow || w.trafficLightPosition || w.theme || w.backgroundColor ||
               w.windowEffects || w.tabbingIdentifier || w.windowClassname || w.parent ||
               w.userAgent || w.additionalBrowserArgs || w.proxyUrl || w.dataDirectory ||
               w.dataStoreIdentifier || w.devtools || w.backgroundThrottling || w.activityName ||
               w.createdByActivityName || w.requestedBySceneIdentifier);
  // One true flag makes the whole expression true and fails the check, without telling which flag
  // it was.
  EXPECT_FALSE(w.center || w.fullscreen || w.maximized || w.hiddenTitle || w.transparent ||
               w.alwaysOnTop || w.alwaysOnBottom || w.visibleOnAllWorkspaces ||
               w.contentProtected || w.skipTaskbar || w.acceptFirstMouse || w.incognito ||
               w.zoomHotkeysEnabled || w.browserExtensionsEnabled || w.useHttpsScheme ||
               w.javascriptDisabled || w.disableInputAccessoryView);
  EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.focus &&
              w.focusable && w.visible && w.decorations && w.shadow && w.dragDropEnabled &&
              w.allowLinkPreview && w.generalAutofillEnabled);
  EXPECT_EQ(w.titleBarStyle, TitleBarStyle::visible);
  EXPECT_EQ(w.scrollBarStyle, ScrollBarStyle::standard);
}

TEST(CompiledConfiguration, identity_build_and_bundle_settings) {
  const Configuration& c = compiled_configuration();
  EXPECT_EQ(c.identity.product_name, "Tindrel Test");
  EXPECT_FALSE(c.identity.main_executable_name);
  EXPECT_EQ(c.identity.minimum_system_version, "11.0");
  // Only the ending is fixed; the full identifier is printed on failure because the check alone
  // would not show it.
  EXPECT_TRUE(c.identity.identifier.ends_with(".desktop")) << c.identity.identifier;
  EXPECT_EQ(c.build.development_address, "http://127.0.0.1:1420/");
  EXPECT_EQ(c.build.interface_files, "../build");
  EXPECT_FALSE(c.build.remove_unused_commands);
  EXPECT_FALSE(c.app.expose_bridge_as_global || c.app.macos_private_api || c.app.tray_icon);
  // Vector equality compares order as well as content, so moving an icon in the configuration
  // fails this check.
  EXPECT_EQ(c.bundle.icons,
            (std::vector<std::string>{"icons/production/32x32.png", "icons/production/128x128.png",
                                      "icons/production/128x128@2x.png",
                                      "icons/production/icon.icns", "icons/production/icon.ico"}));
}

TEST(CompiledConfiguration, updater_section_is_an_object_of_endpoints_and_key) {
  // Malformed JSON makes parse throw, which the test framework reports as a failure of this test.
  nlohmann::json section = nlohmann::json::parse(compiled_configuration().updater_section);
  ASSERT_TRUE(section.is_object());
  // Counted before the lookups below, because operator[] on a non-const JSON object inserts a
  // missing key as null and would change the size.
  EXPECT_EQ(section.size(), 2u);
  ASSERT_TRUE(section["endpoints"].is_array());
  EXPECT_FALSE(section["endpoints"].empty());
  EXPECT_TRUE(section["pubkey"].is_string());
}

TEST(PackageInfo, carries_the_configured_version_and_fixed_names) {
  Result<PackageInfo> info = package_info_for(compiled_configuration());
  ASSERT_TRUE(info) << info.error().text;
  // The version is printed back from its parsed parts, so equality shows that parsing lost nothing
  // of the configured text.
  EXPECT_EQ(to_string(info->version), compiled_configuration().identity.version);
  EXPECT_EQ(info->name, "Tindrel Test");
  EXPECT_EQ(info->authors, "");
  EXPECT_EQ(info->description, "Tindrel Test desktop app");
  EXPECT_EQ(info->package_name, "tindrel-desktop");
}

// The version is checked before the address, so the address cases carry the valid version "1.0.0";
// otherwise the version failure would be the one reported.
TEST(PackageInfo, fails_on_an_unusable_version_or_development_address) {
  struct Case {
    const char* version;
    const char* address;
    const char* failure;
  };
  for (const Case& c : {
           Case{"v1.0.0", "http://127.0.0.1:1420/",
                "The configured version is unusable: \"v1.0.0\" is not a semantic version: the "
                "major number is not a decimal number."},
           Case{"1.0.0", "127.0.0.1:1420",
                "The configured development address is unusable: Could not parse the URL "
                "\"127.0.0.1:1420\": "},
           Case{"1.0.0", "",
                "The configured development address is unusable: Could not parse the URL \"\": "},
       }) {
    // Each case alters its own copy, since the compiled record is shared and const.
    Configuration configuration = compiled_configuration();
    configuration.identity.version = c.version;
    configuration.build.development_address = c.address;
    Result<PackageInfo> info = package_info_for(configuration);
    // The case's inputs are printed because one loop covers them all, and the ASSERT keeps error()
    // from being read on a success.
    ASSERT_FALSE(info) << c.version << " " << c.address;
    // The URL parser's own words follow the prefix.
    EXPECT_TRUE(info.error().text.starts_with(c.failure)) << info.error().text;
  }
}

TEST(Url, parts_of_absolute_urls) {
  Result<Url> url = parse_url("HTTP://127.0.0.1:1420/");
  ASSERT_TRUE(url) << url.error().text;
  EXPECT_EQ(url->scheme, "http");
  EXPECT_EQ(url->host, "127.0.0.1");
  EXPECT_EQ(url->port, "1420");
  EXPECT_EQ(url->path, "/");
  EXPECT_EQ(url->text, "http://127.0.0.1:1420/");

  Result<Url> plain = parse_url("https://updates.example.invalid/desktop/latest.json");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->port);
  EXPECT_EQ(plain->path, "/desktop/latest.json");
  EXPECT_FALSE(plain->zone_id);

  Result<Url> scoped = parse_url("http://[fe80::1%25eth0]:4567/");
  ASSERT_TRUE(scoped) << scoped.error().text;
  EXPECT_EQ(scoped->host, "[fe80::1]");
  EXPECT_EQ(scoped->zone_id, "eth0");
}

}  // namespace
}  // namespace tindrel
