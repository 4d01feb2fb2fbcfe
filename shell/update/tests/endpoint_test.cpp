/*
 * Tests the expansion of placeholders in configured update URLs and the percent-encoding of the
 * version put into them. The words are fixed, so the results do not depend on the machine that
 * runs the tests. Each configured text is parsed first, as expansion works on a parsed URL, and
 * the resulting text is compared whole.
 */
#include "shell/update/endpoint.h"

#include <gtest/gtest.h>

namespace tindrel::update {
namespace {

const PlatformWords words{"linux", "x86_64", "app", "app"};

TEST(Endpoint, placeholders_in_both_spellings_are_replaced_and_the_version_encoded) {
  struct Case {
    const char* configured;
    const char* version;
    const char* expected;
  };
  for (const Case& c : {
           Case{"https://u.test/desktop/latest.json", "1.0.0",
                "https://u.test/desktop/latest.json"},
           Case{"https://u.test/{{target}}/{{arch}}/{{current_version}}", "1.2.0+5",
                "https://u.test/linux/x86_64/1.2.0%2B5"},
           Case{"https://u.test/%7B%7Bbundle_type%7D%7D/%7B%7Bcurrent_version%7D%7D",
                "0.1.0-build.7+569be990e358", "https://u.test/app/0.1.0-build.7%2B569be990e358"},
           Case{"https://u.test/a?v={{current_version}}&t={{target}}&t2={{target}}", "2.0.0",
                "https://u.test/a?v=2.0.0&t=linux&t2=linux"},
           // Not a placeholder: a single pair of braces stays.
           Case{"https://u.test/{target}", "1.0.0", "https://u.test/{target}"},
       }) {
    Result<Url> configured = parse_url(c.configured);
    ASSERT_TRUE(configured) << configured.error().text;
    Result<Url> expanded = expand_endpoint(*configured, c.version, words);
    ASSERT_TRUE(expanded) << c.configured << ": " << expanded.error().text;
    EXPECT_EQ(expanded->text, c.expected) << c.configured;
  }
}

TEST(Endpoint, the_version_encoding_keeps_printable_ascii_but_plus) {
  EXPECT_EQ(percent_encode_version("1.2.0-rc.1+a.b"), "1.2.0-rc.1%2Ba.b");
  // The space and the tilde are the two ends of printable ASCII and stay. The control bytes 01 and
  // 7F are encoded, and the two-byte letter is encoded byte by byte.
  EXPECT_EQ(percent_encode_version(std::string("a\x01\x7F\xC3\xA9 ~", 7)), "a%01%7F%C3%A9 ~");
}

}  // namespace
}  // namespace tindrel::update
