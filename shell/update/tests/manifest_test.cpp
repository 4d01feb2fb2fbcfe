#include "shell/update/manifest.h"

#include <gtest/gtest.h>

#include "shell/update/platform_words.h"

namespace tindrel::update {
namespace {

// Runs both stages as one step. A failure of the JSON stage is returned as it is, so a test sees
// the same text whichever stage refused the body.
Result<Manifest> parsed(std::string_view body) {
  Result<ManifestJson> json = read_manifest_json(body);
  if (!json) return json.error();
  return parse_manifest(*json);
}

// Just the object value of a platform entry, so a caller has to put a quoted key and a colon in
// front of it.
constexpr char entry[] = R"({"url":"https://u.test/a.tar.gz","signature":"c2ln"})";

// Wraps the pieces into a manifest with a `platforms` object. The head must hold at least one
// member and no trailing comma, because the comma before `platforms` is added here: a head of
// "version":"1.0.0" and platforms of "a":{} give {"version":"1.0.0","platforms":{"a":{}}}.
std::string keyed(std::string_view head, std::string_view platforms) {
  return "{" + std::string(head) + R"(,"platforms":{)" + std::string(platforms) + "}}";
}

TEST(Manifest, accepted_manifests) {
  struct Case {
    std::string body;
    const char* version;
  };
  for (const Case& c : {
           Case{keyed(R"("version":"v2.0.0")", std::string(R"("linux-x86_64":)") + entry), "2.0.0"},
           Case{keyed(R"("version":"vv2.0.0")", std::string(R"("a":)") + entry), "2.0.0"},
           Case{keyed(R"("name":"1.0.0-rc.1+7","notes":null,"pub_date":null)", ""), "1.0.0-rc.1+7"},
           Case{keyed(
                    R"("version":"1.0.0","notes":"Fixes","pub_date":"2024-02-29T12:30:00.5+01:00")",
                    ""),
                "1.0.0"},
           Case{R"({"version":"1.0.0","url":"https://u.test/a.tar.gz","signature":"c2ln",
                    "pub_date":"2024-01-01T00:00:00Z","extra":{"version":1,"version":2}})",
                "1.0.0"},
           // Repeats below an ignored member are not the manifest's own fields.
           Case{R"({"version":"2.0.0","url":"https://u.test/a.tar.gz","signature":"s",
                    "extra":[{"version":1,"version":2}]})",
                "2.0.0"},
           Case{R"({"version":"2.0.0","url":"https://u.test/a.tar.gz","signature":"s",
                    "extra":[[{"url":1,"url":2}],{"a":[{"signature":1,"signature":2}]}]})",
                "2.0.0"},
           Case{keyed(R"("version":"2.0.0")",
                      R"("a":{"url":"https://u.test/a","signature":"s","x":[{"url":1,"url":2}]})"),
                "2.0.0"},
           Case{R"({"version":"2.0.0","url":"https://u.test/a.tar.gz","signature":"s",
                    "":{"version":1,"version":2}})",
                "2.0.0"},
       }) {
    Result<Manifest> manifest = parsed(c.body);
    ASSERT_TRUE(manifest) << c.body << "\n" << manifest.error().text;
    EXPECT_EQ(to_string(manifest->version), c.version) << c.body;
  }
}

TEST(Manifest, refused_manifests_say_why) {
  struct Case {
    std::string body;
    const char* failure;
  };
  for (
      const Case& c : {
          Case{R"({"url":"https://u.test/a","signature":"s"})", "missing field `version`"},
          Case{R"({"version":"1.0.0","name":"1.0.0","url":"https://u.test/a","signature":"s"})",
               "duplicate field `version`"},
          Case{R"({"version":"1.0.0","version":"1.0.1","url":"https://u.test/a","signature":"s"})",
               "duplicate field `version`"},
          Case{
              R"({"version":"1.0.0","url":"https://u.test/a","url":"https://u.test/b","signature":"s"})",
              "duplicate field `url`"},
          Case{R"({"version":"1.0.0","url":"https://u.test/a","signature":"s","signature":"t"})",
               "duplicate field `signature`"},
          Case{
              R"({"version":"1.0.0","url":"https://u.test/a","signature":"s","notes":"a","notes":"b"})",
              "duplicate field `notes`"},
          Case{keyed(R"("version":"1.0.0")",
                     R"("a":{"url":"https://u.test/a","signature":"s","signature":"t"})"),
               "duplicate field `signature` in `platforms.a`"},
          Case{R"({"version":"1.0","url":"https://u.test/a","signature":"s"})",
               "invalid `version`"},
          Case{R"({"version":2,"url":"https://u.test/a","signature":"s"})", "invalid type: number"},
          Case{R"({"version":"1.0.0","signature":"s"})",
               "the `url` field was not set on the updater response"},
          Case{R"({"version":"1.0.0","url":"https://u.test/a"})",
               "the `signature` field was not set on the updater response"},
          Case{R"({"version":"1.0.0","url":"not a url","signature":"s"})",
               "Could not parse the URL"},
          Case{R"({"version":"1.0.0","url":"https://u.test/a","signature":"s","notes":3})",
               "invalid type: number for the field `notes`"},
          Case{
              R"({"version":"1.0.0","url":"https://u.test/a","signature":"s","pub_date":"2024-13-01"})",
              "invalid `pub_date` 2024-13-01"},
          Case{keyed(R"("version":"1.0.0")", R"("a":{"url":"https://u.test/a"})"),
               "missing field `signature` in `platforms.a`"},
          Case{R"({"version":"1.0.0","platforms":[]})",
               "invalid type: array for the field `platforms`"},
          Case{R"([1])", "invalid type: array for the field `manifest`"},
      }) {
    Result<Manifest> manifest = parsed(c.body);
    ASSERT_FALSE(manifest) << c.body;
    EXPECT_NE(manifest.error().text.find(c.failure), std::string::npos) << c.body << "\n"
                                                                        << manifest.error().text;
  }
}

// Calls the first stage alone, which shows that the failure comes from reading the JSON and not
// from judging its fields. Only the prefix is compared because the parser's own reason follows it.
TEST(Manifest, a_body_that_is_no_json_is_told_apart) {
  Result<ManifestJson> json = read_manifest_json("<html>");
  ASSERT_FALSE(json);
  EXPECT_TRUE(json.error().text.starts_with("error decoding response body: ")) << json.error().text;
}

TEST(Manifest, rfc3339_dates) {
  // The edges of what is accepted: second 60 for a leap second, lower-case `t` and `z`, a negative
  // offset with minutes, and nine digits of fraction.
  for (const char* date : {"2024-02-29T23:59:60Z", "1999-12-31t00:00:00z",
                           "2024-06-01T10:00:00-07:30", "2024-06-01T10:00:00.123456789+00:00"}) {
    std::string body =
        std::string(R"({"version":"1.0.0","url":"https://u.test/a","signature":"s","pub_date":")") +
        date + "\"}";
    EXPECT_TRUE(parsed(body)) << date;
  }
  // In order: 29 February in a year that is no leap year, 31 April, a space for the `T`, hour 24,
  // no offset, a dot without digits, an offset without its colon, a date alone, and a year of two
  // digits.
  for (const char* date : {"2023-02-29T00:00:00Z", "2024-04-31T00:00:00Z", "2024-01-01 00:00:00Z",
                           "2024-01-01T24:00:00Z", "2024-01-01T00:00:00", "2024-01-01T00:00:00.Z",
                           "2024-01-01T00:00:00+0100", "2024-01-01", "24-01-01T00:00:00Z"}) {
    // The same body as in the loop above apart from the date, so a refusal can be put down to the
    // date.
    std::string body =
        std::string(R"({"version":"1.0.0","url":"https://u.test/a","signature":"s","pub_date":")") +
        date + "\"}";
    EXPECT_FALSE(parsed(body)) << date;
  }
}

TEST(PlatformChoice, the_most_specific_key_wins_and_a_missing_one_names_both_keys) {
  // The keys run from the most specific to the most general, and choose_platform_entry relies on
  // that order. The last two words are equal here, so this case does not show which of them ends
  // up in the key.
  const std::vector<std::string> keys =
      platform_keys(PlatformWords{"linux", "x86_64", "app", "app"});
  ASSERT_EQ(keys, (std::vector<std::string>{"linux-x86_64-app", "linux-x86_64"}));
  struct Case {
    std::string platforms;
    const char* chosen;  // URL, or the failure text
  };
  for (const Case& c : {
           // The general key is written first in the body, yet the specific one is chosen: the
           // order of the key list decides, not the order in the manifest. The last case shows
           // that keys are compared with regard to case, since "Linux-x86_64" does not match
           // "linux-x86_64".
           Case{R"("linux-x86_64":{"url":"https://u.test/plain","signature":"s"},
                   "linux-x86_64-app":{"url":"https://u.test/app","signature":"s"})",
                "https://u.test/app"},
           Case{R"("linux-x86_64":{"url":"https://u.test/plain","signature":"s"})",
                "https://u.test/plain"},
           Case{R"("Linux-x86_64":{"url":"https://u.test/plain","signature":"s"},
                   "darwin-aarch64":{"url":"https://u.test/mac","signature":"s"})",
                "None of the fallback platforms `[\"linux-x86_64-app\", \"linux-x86_64\"]` were "
                "found "
                "in the response `platforms` object"},
       }) {
    Result<Manifest> manifest = parsed(keyed(R"("version":"1.0.0")", c.platforms));
    // Parsing succeeds even when no key fits this platform; that failure arises later, in the
    // choice.
    ASSERT_TRUE(manifest) << manifest.error().text;
    Result<PlatformEntry> entry = choose_platform_entry(*manifest, keys);
    EXPECT_EQ(entry ? entry->url.text : entry.error().text, c.chosen);
  }
  // A manifest without `platforms` offers its one entry whatever keys are asked for.
  Result<Manifest> flat =
      parsed(R"({"version":"1.0.0","url":"https://u.test/flat","signature":"s"})");
  ASSERT_TRUE(flat);
  EXPECT_EQ(choose_platform_entry(*flat, keys)->url.text, "https://u.test/flat");
}

TEST(PlatformChoice, this_build_names_its_own_target) {
  // The expected keys are spelled out for two targets; on others just the bundle type below is
  // checked.
  const PlatformWords words = this_platform();
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(platform_keys(words), (std::vector<std::string>{"linux-x86_64-app", "linux-x86_64"}));
#elif defined(__APPLE__) && defined(__aarch64__)
  EXPECT_EQ(platform_keys(words),
            (std::vector<std::string>{"darwin-aarch64-app", "darwin-aarch64"}));
#endif
  EXPECT_EQ(words.bundle_type, "app");
}

}  // namespace
}  // namespace tindrel::update
