#include "shell/update/updater_settings.h"

#include <gtest/gtest.h>

#include "shell/config/configuration.h"

namespace tindrel {
namespace {

// Shared by the cases below that fail on an endpoint's protocol, so that they expect the same
// words.
constexpr char kInsecure[] =
    "The configured updater endpoint must use a secure protocol like `https`.";

TEST(UpdaterSettings, the_compiled_section_is_usable) {
  // Guards the built-in configuration itself: a section the parser refuses would show up here and
  // not first in a running program.
  Result<UpdaterSettings> settings =
      parse_updater_settings(compiled_configuration().updater_section);
  ASSERT_TRUE(settings) << settings.error().text;
  // Stops the test on a wrong count, because the lines below index the first endpoint.
  ASSERT_EQ(settings->endpoints.size(), 1u);
  EXPECT_EQ(settings->endpoints[0].scheme, "https");
  EXPECT_TRUE(settings->endpoints[0].path.ends_with("/desktop/latest.json"));
  EXPECT_FALSE(settings->pubkey.empty());
}

TEST(UpdaterSettings, accepted_sections) {
  struct Case {
    const char* section;
    std::vector<std::string> endpoints;
    bool insecure;
  };
  for (
      const Case& c : {
          Case{R"({"endpoints":["https://u.invalid/desktop/latest.json"],"pubkey":"a2V5"})",
               {"https://u.invalid/desktop/latest.json"},
               false},
          Case{
              R"({"pubkey":"","endpoints":["HTTPS://U.invalid/a","https://v.invalid/{{target}}"]})",
              {"https://U.invalid/a", "https://v.invalid/{{target}}"},
              false},
          Case{R"({"endpoints":["http://127.0.0.1:8080/latest.json"],"pubkey":"k",
                   "dangerousInsecureTransportProtocol":true})",
               {"http://127.0.0.1:8080/latest.json"},
               true},
          Case{R"({"endpoints":["https://u.invalid/"],"pubkey":"k",
                   "dangerousInsecureTransportProtocol":false})",
               {"https://u.invalid/"},
               false},
          // Updates turned off: the update task fails, not the start.
          Case{R"({"endpoints":[],"pubkey":"k"})", {}, false},
      }) {
    Result<UpdaterSettings> settings = parse_updater_settings(c.section);
    ASSERT_TRUE(settings) << c.section << "\n" << settings.error().text;
    std::vector<std::string> endpoints;
    for (const Url& url : settings->endpoints) endpoints.push_back(url.text);
    EXPECT_EQ(endpoints, c.endpoints) << c.section;
    EXPECT_EQ(settings->dangerousInsecureTransportProtocol, c.insecure) << c.section;
  }
}

TEST(UpdaterSettings, the_certificate_flags_are_admitted_and_off_unless_set) {
  // With neither flag in the section both must read false, so certificate checks are relaxed only
  // by an explicit setting.
  Result<UpdaterSettings> plain =
      parse_updater_settings(R"({"endpoints":["https://u.invalid/"],"pubkey":"k"})");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->dangerousAcceptInvalidCerts);
  EXPECT_FALSE(plain->dangerousAcceptInvalidHostnames);
  Result<UpdaterSettings> relaxed = parse_updater_settings(
      R"({"endpoints":["https://u.invalid/"],"pubkey":"k","dangerousAcceptInvalidCerts":true,
          "dangerousAcceptInvalidHostnames":true})");
  ASSERT_TRUE(relaxed) << relaxed.error().text;
  EXPECT_TRUE(relaxed->dangerousAcceptInvalidCerts);
  EXPECT_TRUE(relaxed->dangerousAcceptInvalidHostnames);
  // The number 1 is not taken for true; a flag has to be a JSON boolean.
  Result<UpdaterSettings> wrong = parse_updater_settings(
      R"({"endpoints":["https://u.invalid/"],"pubkey":"k","dangerousAcceptInvalidCerts":1})");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text,
            "The updater setting `dangerousAcceptInvalidCerts` must be true or false.");
}

TEST(UpdaterSettings, refused_sections) {
  struct Case {
    const char* section;
    std::string failure;
  };
  const std::string need_endpoints = "The updater settings need `endpoints`, a list of URLs.";
  for (const Case& c : {
           Case{R"({"endpoints":["http://u.invalid/latest.json"],"pubkey":"k"})", kInsecure},
           // One insecure endpoint among secure ones is enough to refuse.
           Case{R"({"endpoints":["https://a.invalid/","ftp://b.invalid/"],"pubkey":"k"})",
                kInsecure},
           Case{R"({"endpoints":["http://u.invalid/"],"pubkey":"k",
                   "dangerousInsecureTransportProtocol":false})",
                kInsecure},
           Case{R"({"endpoints":["http://u.invalid/"],"pubkey":"k",
                   "dangerousInsecureTransportProtocol":"true"})",
                "The updater setting `dangerousInsecureTransportProtocol` must be true or false."},
           Case{R"([])", "The updater settings must be a JSON object."},
           Case{R"("https://u.invalid/")", "The updater settings must be a JSON object."},
           Case{R"({"pubkey":"k"})", need_endpoints},
           Case{R"({"endpoints":"https://u.invalid/","pubkey":"k"})", need_endpoints},
           Case{R"({"endpoints":[7],"pubkey":"k"})", "Each updater endpoint must be a URL text."},
           Case{R"({"endpoints":["https://u.invalid/"]})",
                "The updater settings need `pubkey`, a text."},
           Case{R"({"endpoints":["https://u.invalid/"],"pubkey":null})",
                "The updater settings need `pubkey`, a text."},
           Case{R"({"endpoints":["https://u.invalid/"],"pubkey":"k","windows":{}})",
                "The updater settings have an unknown member `windows`."},
           Case{R"({"endpoints":["https://u.invalid/"],"pubkey":"k",
                   "dangerousInsecureTransportProtocl":true})",
                "The updater settings have an unknown member `dangerousInsecureTransportProtocl`."},
       }) {
    Result<UpdaterSettings> settings = parse_updater_settings(c.section);
    ASSERT_FALSE(settings) << c.section;
    EXPECT_EQ(settings.error().text, c.failure) << c.section;
  }
}

TEST(UpdaterSettings, unparsable_text_and_urls_name_the_parsers_reason) {
  struct Case {
    const char* section;
    const char* prefix;
  };
  for (const Case& c : {
           // "1e999" follows the JSON grammar but is too large for a double, and it is reported as
           // invalid JSON, not as a value that is no object. The case before it lacks its closing
           // brace. A bad URL gets its own prefix, which quotes the text that was refused.
           Case{"", "The updater settings are not valid JSON: "},
           Case{R"({"endpoints":["https://u.invalid/"],"pubkey":"k")",
                "The updater settings are not valid JSON: "},
           Case{"1e999", "The updater settings are not valid JSON: "},
           Case{R"({"endpoints":["not a url"],"pubkey":"k"})",
                "Invalid updater endpoint: Could not parse the URL \"not a url\": "},
       }) {
    Result<UpdaterSettings> settings = parse_updater_settings(c.section);
    ASSERT_FALSE(settings) << c.section;
    EXPECT_TRUE(settings.error().text.starts_with(c.prefix)) << settings.error().text;
    // Only the prefix is fixed above, since the rest is the parser's own wording; this makes sure
    // that some reason follows it.
    EXPECT_GT(settings.error().text.size(), std::string_view(c.prefix).size());
  }
}

}  // namespace
}  // namespace tindrel
