#include "shell/update/check.h"

#include <gtest/gtest.h>

#include <map>

namespace tindrel::update {
namespace {

// Answers by URL; a URL without an answer is a transport failure.
struct FakeServer {
  std::map<std::string, Result<HttpReply>> answers;
  std::vector<std::string> asked;

  Fetch fetch() {
    return [this](const std::string& url, const std::string& accept,
                  std::uint64_t body_limit) -> Result<HttpReply> {
      EXPECT_EQ(accept, "application/json");
      EXPECT_EQ(body_limit, kManifestBodyLimit);
      asked.push_back(url);
      auto found = answers.find(url);
      if (found == answers.end()) return fail("error sending request for url (" + url + ")");
      return found->second;
    };
  }
};

HttpReply reply(long status, std::string body = "") {
  return HttpReply{status, std::move(body), {}};
}

// The default key is the less specific of the two that platform_keys gives for the words in
// inputs(): linux-x86_64-app comes first, then linux-x86_64.
std::string manifest(const char* version, const char* key = "linux-x86_64") {
  return std::string(R"({"version":")") + version + R"(","platforms":{")" + key +
         R"(":{"url":"https://u.test/b.tar.gz","signature":"c2ln"}}})";
}

// The parse results are dereferenced unchecked, so callers have to pass a valid version and valid
// endpoints.
CheckInputs inputs(std::vector<std::string> endpoints, const char* current = "1.9.0") {
  CheckInputs made{
      {}, *parse_semantic_version(current), PlatformWords{"linux", "x86_64", "app", "app"}};
  for (const std::string& endpoint : endpoints) made.endpoints.push_back(*parse_url(endpoint));
  return made;
}

// Tells three states apart: an error, a success with an empty optional, and a success holding an
// update.
std::string outcome(const Result<std::optional<AvailableUpdate>>& checked) {
  if (!checked) return "failed: " + checked.error().text;
  if (!*checked) return "no update";
  return "update " + to_string((*checked)->version) + " from " + (*checked)->download_url;
}

TEST(Check, the_answers_of_the_endpoints_in_turn) {
  const std::string a = "https://a.test/latest.json", b = "https://b.test/latest.json";
  struct Case {
    const char* name;
    std::map<std::string, Result<HttpReply>> answers;
    std::string expected;
    std::vector<std::string> asked;
  };
  // A bad manifest or a transport failure is remembered while the next endpoint is tried, and a
  // status outside 2xx does not replace it. That is why a bad manifest followed by a 500 reports
  // the manifest. A 204 or a body that is not JSON ends the walk, so b is never asked even though
  // it could serve 2.0.0.
  const std::vector<Case> cases = {
      {"a 204 stops at once",
       {{a, reply(204)}, {b, reply(200, manifest("2.0.0"))}},
       "no update",
       {a}},
      {"the first unreachable, the second serves",
       {{b, reply(200, manifest("v2.0.0"))}},
       "update 2.0.0 from https://u.test/b.tar.gz",
       {a, b}},
      {"a bad manifest, then a 500: the manifest's error",
       {{a, reply(200, R"({"version":"2.0.0"})")}, {b, reply(500)}},
       "failed: the `url` field was not set on the updater response",
       {a, b}},
      {"unreachable, then a 404: the transport error",
       {{b, reply(404)}},
       "failed: error sending request for url (https://a.test/latest.json)",
       {a, b}},
      {"every endpoint outside 2xx",
       {{a, reply(404)}, {b, reply(503)}},
       "failed: Could not fetch a valid release JSON from the remote",
       {a, b}},
      {"a 2xx that is no JSON stops at once",
       {{a, reply(200, "<html>")}, {b, reply(200, manifest("2.0.0"))}},
       "failed: error decoding response body: ",
       {a}},
      {"a later valid manifest forgets the earlier error",
       {{a, reply(200, "{}")}, {b, reply(200, manifest("2.0.0"))}},
       "update 2.0.0 from https://u.test/b.tar.gz",
       {a, b}},
      {"the same version is no update", {{a, reply(200, manifest("1.9.0"))}}, "no update", {a}},
      {"a lower version is no update", {{a, reply(200, manifest("1.8.9"))}}, "no update", {a}},
      {"a missing platform fails even when not newer",
       {{a, reply(200, manifest("1.0.0", "darwin-aarch64"))}},
       "failed: None of the fallback platforms",
       {a}},
  };
  for (const Case& c : cases) {
    // The server is new for each case because its list of asked URLs only grows.
    FakeServer server{c.answers, {}};
    std::string got = outcome(check_for_release(inputs({a, b}), server.fetch()));
    // Only the start is compared, as some failures go on with details from the parser or the list
    // of platforms.
    EXPECT_TRUE(got.starts_with(c.expected)) << c.name << ": " << got;
    EXPECT_EQ(server.asked, c.asked) << c.name;
  }
}

// Semantic versioning ignores build metadata when ordering versions; here 1.2.0+6 still has to
// count as newer than 1.2.0+5.
TEST(Check, build_metadata_alone_makes_a_release_newer) {
  const std::string a = "https://a.test/latest.json";
  FakeServer server{{{a, reply(200, manifest("1.2.0+6"))}}, {}};
  // The first 14 characters are the word update, a space and the version, which leaves out the
  // URL.
  EXPECT_EQ(outcome(check_for_release(inputs({a}, "1.2.0+5"), server.fetch())).substr(0, 14),
            "update 1.2.0+6");
  // Not inputs(..., "1.2.0+5") alone: the current version must be asked for encoded.
  FakeServer templated{{{"https://a.test/1.2.0%2B5", reply(200, manifest("1.2.0+5"))}}, {}};
  // The fake server matches whole URLs, so a plus sign sent as it is would find no answer and give
  // a failure instead of no update.
  EXPECT_EQ(outcome(check_for_release(inputs({"https://a.test/{{current_version}}"}, "1.2.0+5"),
                                      templated.fetch())),
            "no update");
  EXPECT_EQ(templated.asked, std::vector<std::string>{"https://a.test/1.2.0%2B5"});
}

}  // namespace
}  // namespace tindrel::update
