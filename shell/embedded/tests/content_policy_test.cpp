#include "shell/embedded/content_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace tindrel {
namespace {

struct Case {
  std::string_view configured;
  std::vector<std::string_view> digests;
  std::string_view expected;
};

TEST(PagePolicy, AddsDigestsToScriptSrc) {
  const Case cases[] = {
      // No script-src: one is created with 'self' first.
      {"default-src 'self'",
       {"'sha256-a'", "'sha256-b'"},
       "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'"},
      // An existing script-src keeps its sources; 'self' is not doubled.
      {"script-src 'self' https://x; img-src 'self'",
       {"'sha256-a'"},
       "script-src 'self' https://x 'sha256-a'; img-src 'self'"},
      {"script-src https://x", {"'sha256-a'"}, "script-src https://x 'self' 'sha256-a'"},
      {"script-src 'SELF'", {"'sha256-a'"}, "script-src 'SELF' 'sha256-a'"},
      // Names are case-insensitive and only the first directive counts.
      {"Script-Src 'none'; script-src x",
       {"'sha256-a'"},
       "Script-Src 'none' 'self' 'sha256-a'; script-src x"},
      // A digest already there is not added again.
      {"script-src 'sha256-a'", {"'sha256-a'", "'sha256-a'"}, "script-src 'sha256-a' 'self'"},
      // Spacing and empty directives are normalised; style-src is untouched.
      {"  default-src   'self' ;; style-src 'self' 'unsafe-inline';",
       {"'sha256-a'"},
       "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-a'"},
      // No digests: only rewritten, no script-src invented.
      {"default-src 'self';  img-src  data:", {}, "default-src 'self'; img-src data:"},
      {"", {"'sha256-a'"}, "script-src 'self' 'sha256-a'"},
      {"upgrade-insecure-requests", {}, "upgrade-insecure-requests"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy_with_script_digests(c.configured, c.digests), c.expected)
        << "configured " << c.configured;
  }
}

TEST(PagePolicy, ParsesDirectivesIntoNameAndSources) {
  std::vector<PolicyDirective> directives =
      parse_policy("connect-src 'self' ipc:\thttp://127.0.0.1:*; default-src 'self'");
  ASSERT_EQ(directives.size(), 2u);
  EXPECT_EQ(directives[0].name, "connect-src");
  EXPECT_EQ(directives[0].sources,
            (std::vector<std::string>{"'self'", "ipc:", "http://127.0.0.1:*"}));
  EXPECT_EQ(write_policy(directives),
            "connect-src 'self' ipc: http://127.0.0.1:*; default-src 'self'");
}

}  // namespace
}  // namespace tindrel
